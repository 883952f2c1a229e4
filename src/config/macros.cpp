// Macro recording from raw keys (nothing is played back while recording) and
// the user programs list. Both write into the settings only what a finished
// answer gives: an empty recording or an Esc keeps what was there.
#include "config/macros.h"

#include <cstring>

#include "settings/setup_values.h"
#include "ui/field.h"
#include "ui/keycodes.h"
#include "ui/keys.h"
#include "ui/setup_item.h"
#include "ui/video.h"
#include "ui/window.h"

namespace {

constexpr int kMacroKeys = kMacroBytes - 1;

bool is_macro_key(uint8_t k) {
    return k >= KEY_FIRST_MACRO && k <= KEY_LAST_MACRO;
}

// Esc, or the macro key to edit.
uint8_t ask_macro_key(Window* w) {
    wprint(w, 1, 2, "Enter macro key to edit:");
    for (;;) {
        const uint8_t k = read_raw_key(w, 1, 27);
        if (k == KEY_ESC || is_macro_key(k)) return k;
    }
}

void show_macro(Window* w, uint8_t key) {
    const int index = key - KEY_FIRST_MACRO;
    wprint(w, 2, 2, "Macro");
    show_key(w, key);
    wprint(w, 0, 0, ": ");
    for (int i = 0; i < macro_length(index); ++i) show_key(w, setup().macros[index][i]);
    clear_to_line_end(w);
}

struct Recording {
    uint8_t keys[kMacroBytes] = {};
    int cells[kMacroKeys] = {};
    int count = 0;
};

// Drops the last key and blanks what its display took.
void erase_last(Window* w, Recording& r, int* col) {
    const int cells = r.cells[--r.count];
    r.keys[r.count] = 0;
    *col -= cells;
    wprint(w, 3, *col, "@[%d, ]", cells);
}

// Keys until the macro's own key; the keys recorded.
Recording record(Window* w, uint8_t own_key) {
    wprint(w, 3, 2, "Enter macro, then ");
    show_key(w, own_key);
    wprint(w, 0, 0, ": ");
    clear_to_line_end(w);
    int row = 0, col = 0;
    window_where(w, &row, &col);
    Recording r;
    for (;;) {
        const uint8_t k = read_raw_key(w, 3, col);
        if (k == own_key) return r;
        if (k == KEY_NONE) continue;  // a key without a code cannot be kept
        if (k == KEY_BACKSPACE) {
            if (r.count > 0) {
                erase_last(w, r, &col);
            } else {
                beep();
            }
        } else if (k == KEY_CTRL_Z || k == KEY_CTRL_Y || r.count == kMacroKeys) {
            beep();
        } else {
            r.keys[r.count] = k;
            window_goto(w, 3, col);
            r.cells[r.count++] = show_key(w, k);
            col += r.cells[r.count - 1];
        }
    }
}

// ---- user programs ----

constexpr int kPromptLength = sizeof(UserProgram::prompt) - 1;
constexpr int kPathLength = sizeof(UserProgram::path) - 1;
constexpr int kPathColumn = 15;

void draw_entry(Window* w, int k) {
    const UserProgram& p = setup().programs[k];
    window_goto(w, k + 2, 1);
    set_attr(w, kSelNormal);
    clear_to_line_end(w);
    char prompt[kPromptLength + 1], path[kPathLength + 1];
    setting_text(prompt, p.prompt, sizeof p.prompt);
    setting_text(path, p.path, sizeof p.path);
    if (prompt[0] == '\0') return;
    wprint(w, k + 2, 2, "@c[%d]%s", kSelHighlight, prompt);
    wprint(w, k + 2, kPathColumn, "%s@c[%d]", path, kSelNormal);
}

// Asks for the minimum memory; false on Esc.
bool ask_size(int i, int* size) {
    Window* box = open_window(true, i + 17, 28, 3, 42, "PROGRAM SIZE", "", kClassQuestion);
    if (!box) return false;
    wprint(box, 1, 3, "Minimum memory (Kbytes) ");
    const bool ok = edit_number(box, 1, 640, size, false) == 1;
    close_windows_to(box);
    return ok;
}

// Prompt, path and size of entry i, stored together when all three end with
// Enter. The prompt field's result: Esc, Enter or a cursor key.
int edit_entry(Window* w, int i) {
    UserProgram& p = setup().programs[i];
    char prompt[kPromptLength + 1], path[kPathLength + 1];
    setting_text(prompt, p.prompt, sizeof p.prompt);
    setting_text(path, p.path, sizeof p.path);
    window_goto(w, i + 2, 2);
    const int result = edit_field(w, kPromptLength, prompt, true);
    if (result != 1) return result;
    window_goto(w, i + 2, kPathColumn);
    int size = p.min_memory_kb;
    if (edit_field(w, kPathLength, path, false) == 1 && ask_size(i, &size)) {
        set_setting_text(p.prompt, sizeof p.prompt, prompt);
        set_setting_text(p.path, sizeof p.path, path);
        p.min_memory_kb = static_cast<uint16_t>(size);
    }
    return result;
}

}  // namespace

void keyboard_macros_dialog() {
    Window* w = open_window(true, 10, 1, 5, 80, "KEYBOARD MACROS", "<Esc> to exit", kClassSetup);
    if (!w) return;
    for (;;) {
        const uint8_t key = ask_macro_key(w);
        if (key == KEY_ESC) break;
        show_macro(w, key);
        const Recording r = record(w, key);
        if (r.count > 0) std::memcpy(setup().macros[key - KEY_FIRST_MACRO], r.keys, kMacroBytes);
    }
    close_windows_to(w);
}

void user_programs_dialog() {
    Window* w = open_window(true, 12, 1, 9, 80, "USER PROGRAMS", "<Esc> to exit", kClassSetup);
    if (!w) return;
    wprint(w, 1, 2, "Prompt       Path/name");
    for (int k = 0; k < kUserPrograms; ++k) draw_entry(w, k);
    int i = 0;
    for (;;) {
        const int result = edit_entry(w, i);
        if (result == 0) break;
        draw_entry(w, i);
        if (result == KEY_UP) i = i == 0 ? kUserPrograms - 1 : i - 1;
        if (result == KEY_DOWN) i = i == kUserPrograms - 1 ? 0 : i + 1;
    }
    close_windows_to(w);
}
