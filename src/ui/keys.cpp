// Keyboard input above the decoder: macro playback with its nesting stack,
// keypad repeat counts, prompts limited to a set of keys, and key display.
// Macros come unchecked from TOQ.CFG, so playback never reads past a macro's
// 20 KeyCodes, whatever the bytes.
#include "ui/keys.h"

#include <cstring>

#include "platform/keyboard.h"
#include "settings/setup_values.h"
#include "ui/keycodes.h"
#include "ui/video.h"
#include "ui/window.h"

namespace {
KeyState g_keys;

void stop_playback() {
    g_keys.macro_playing = -1;
    g_keys.macro_depth = -1;
}

// The interrupted macro carries on where its nested macro key was.
void pop_level() {
    const MacroLevel& top = g_keys.stack[g_keys.macro_depth--];
    g_keys.macro_playing = top.index;
    g_keys.macro_pos = top.pos;
    g_keys.macro_repeats = top.repeats;
}

// The innermost level is over: the stack decides who plays next.
void end_level() {
    if (g_keys.macro_depth < 0) {
        g_keys.macro_playing = -1;
    } else {
        pop_level();
    }
}

void start_macro(int index, int count) {
    if (g_keys.macro_playing >= 0) {
        if (g_keys.macro_depth >= kMacroNesting - 1) {
            beep();
            return;
        }
        g_keys.stack[++g_keys.macro_depth] = {g_keys.macro_playing, g_keys.macro_pos,
                                              g_keys.macro_repeats};
    }
    g_keys.macro_playing = static_cast<int16_t>(index);
    g_keys.macro_pos = 0;
    g_keys.macro_repeats = static_cast<int16_t>(count - 1);
}

bool is_keypad_digit(uint8_t k) {
    return k >= KEY_KP0 && k <= KEY_KP9;
}
bool is_macro_key(uint8_t k) {
    return k >= KEY_FIRST_MACRO && k <= KEY_LAST_MACRO;
}

// The next KeyCode of the playing macro. A macro ends at its 00h or after its
// 20th KeyCode; an empty one hands out 00h once.
uint8_t play_macro_key() {
    const int index = g_keys.macro_playing;
    if (index >= kMacroCount) {
        stop_playback();
        return KEY_NONE;
    }
    const int length = macro_length(index);
    int pos = g_keys.macro_pos < 0 ? 0 : g_keys.macro_pos;
    uint8_t k = pos < length ? setup().macros[index][pos] : uint8_t{KEY_NONE};
    // Undo and redo are no macro keys (recording refuses them): a TOQ.CFG
    // made elsewhere may hold them, and they play as nothing.
    if (k == KEY_CTRL_Y || k == KEY_CTRL_Z) k = KEY_NONE;
    ++pos;
    g_keys.macro_pos = static_cast<int16_t>(pos);
    if (pos < length) return k;
    if (g_keys.macro_repeats > 0) {
        --g_keys.macro_repeats;
        g_keys.macro_pos = 0;
    } else if (!is_macro_key(k)) {
        end_level();
    }
    // A macro key at the very end keeps its level until the macro it starts
    // is stacked on it, so that macros calling each other in a circle reach
    // the nesting limit instead of playing for ever.
    return k;
}

// Levels left standing by a macro key at their end, once nothing stands on them.
void drop_finished_levels() {
    while (g_keys.macro_playing >= 0 && g_keys.macro_playing < kMacroCount &&
           g_keys.macro_pos > 0 && g_keys.macro_pos >= macro_length(g_keys.macro_playing)) {
        end_level();
    }
}

uint8_t upper_letter(uint8_t k) {
    if (k >= 'a' && k <= 'z') return static_cast<uint8_t>(k - 'a' + 'A');
    if (k >= KEY_ALT_A && k <= KEY_ALT_Z) return static_cast<uint8_t>(k - KEY_ALT_A + 'A');
    return k;
}
}  // namespace

KeyState& key_state() {
    return g_keys;
}

void reset_keys() {
    g_keys = KeyState{};
}

uint8_t read_raw_key(const Window* w, int row, int col) {
    window_goto(w, row, col);
    return key_code_of(wait_key_word());
}

uint8_t next_key(const Window* w, int row, int col) {
    drop_finished_levels();
    // A key typed during playback is only a chance to stop it.
    if (g_keys.macro_playing >= 0 && key_waiting()) {
        if (read_raw_key(w, row, col) == KEY_ESC) stop_playback();
    }
    if (g_keys.macro_playing < 0) return read_raw_key(w, row, col);
    window_goto(w, row, col);
    return play_macro_key();
}

uint8_t get_command_key(const Window* w, int row, int col, int* count) {
    for (;;) {
        int n = 0;
        uint8_t k = next_key(w, row, col);
        while (is_keypad_digit(k)) {
            n = n * 10 + (k - KEY_KP0);
            if (n > kMaxRepeatCount) n = kMaxRepeatCount;
            k = next_key(w, row, col);
        }
        if (n == 0) n = 1;
        if (!is_macro_key(k)) {
            if (count) *count = n;
            return k;
        }
        start_macro(k - KEY_FIRST_MACRO, n);
    }
}

uint8_t get_editing_key(const Window* w, int row, int col, int* count) {
    const PasteUse before = keyboard_paste_use(PasteUse::kBlock);
    const uint8_t k = get_safe_point_key(w, row, col, count);
    keyboard_paste_use(before);
    return k;
}

uint8_t get_safe_point_key(const Window* w, int row, int col, int* count) {
    keyboard_resize_ends_read(video_state().push_depth == 0);
    const uint8_t k = get_command_key(w, row, col, count);
    keyboard_resize_ends_read(false);
    return k;
}

uint8_t ask_key(Window* w, int row, int col, const char* allowed, bool esc_allowed) {
    for (;;) {
        const uint8_t k = upper_letter(get_command_key(w, row, col, nullptr));
        bool ok = k != KEY_NONE && allowed && std::strchr(allowed, k) != nullptr;
        if (k == KEY_ESC && esc_allowed) ok = true;
        if (ok) {
            if (k >= 0x20 && k <= 0x7E) window_put_char(w, k);
            return k;
        }
        beep();
    }
}

uint8_t read_typed_key(const Window* w, int row, int col) {
    const PasteUse before = keyboard_paste_use(PasteUse::kTyped);
    const uint8_t k = get_command_key(w, row, col, nullptr);
    keyboard_paste_use(before);
    return k;
}

uint8_t read_key_after_text(const Window* w, int row, int col, const char* text) {
    int width = 0;
    for (const char* p = text; p && *p; ++p) width += static_cast<uint8_t>(*p) < 0x20 ? 2 : 1;
    return read_typed_key(w, row, col + width);
}

void beep() {
    sound_bell();
    flush_type_ahead();
    if (g_keys.macro_playing >= 0) end_level();
}

int show_key(Window* w, uint8_t code) {
    if (code == KEY_ESC) {
        wprint(w, 0, 0, "%s", ESC_KEY_TEXT);
        return static_cast<int>(std::strlen(ESC_KEY_TEXT));
    }
    if (code < 0x20) {
        wprint(w, 0, 0, "^%c", code + 0x40);
        return 2;
    }
    if (code < 0x7F) {
        wprint(w, 0, 0, "%c", code);
        return 1;
    }
    const char* name = key_name(code);
    wprint(w, 0, 0, "<%s>", name);
    return static_cast<int>(std::strlen(name)) + 2;
}
