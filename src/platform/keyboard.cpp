// Terminal input: the bytes read from the terminal wait in one queue until the
// decoder makes keys of them. A sequence cut off at the end of the queue is
// given the lone-Esc wait to complete; only then is it taken as it stands.
// The rest of a terminal string too long for the decoder is dropped as it
// comes, up to its end or a silence as long as that wait.
#include "platform/keyboard.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/clock.h"
#include "platform/keydecode.h"
#include "platform/progress.h"
#include "platform/screen.h"
#include "platform/size_rule.h"
#include "platform/terminal.h"
#include "platform/unicode.h"

namespace {

constexpr uint16_t kEscWord = 0x011B;
constexpr int kScriptOverrunLimit = 100000;
constexpr int kDefaultEscMs = 50;
constexpr size_t kQueueSize = 4096;
constexpr char kPasteStart[] = "\x1b[200~";
constexpr char kPasteEnd[] = "\x1b[201~";
constexpr size_t kMarkLen = sizeof kPasteEnd - 1;
// A paste whose end bracket never comes ends after this much silence.
constexpr int kPasteSilenceMs = 500;
constexpr uint16_t kTabWord = 0x0F09;
constexpr uint16_t kEnterWord = 0x1C0D;

// A bracketed paste on its way to the reader.
struct PasteState {
    PasteUse use = PasteUse::kRefused;
    bool ready = false;     // text holds a block not yet taken
    bool overflow = false;  // text was cut at kPasteMax
    std::string text;
    std::vector<uint16_t> keys;  // a paste given to a dialog, as keys
    size_t key_pos = 0;
    std::vector<uint32_t> chars;  // the characters beyond ASCII among them
    size_t char_pos = 0;
    std::string script_text;  // what a script's paste word brings
};

// A typed character beyond ASCII on its way to the reader.
struct TypedState {
    bool ready = false;
    uint32_t ch = 0;
    std::vector<uint32_t> script;  // what the script's char words type
    size_t script_pos = 0;
};

struct KeyboardState {
    bool scripted = false;
    std::vector<uint16_t> script;
    size_t script_pos = 0;
    int script_overrun = 0;  // Esc answers given past the script's end
    void (*script_hook)() = nullptr;
    uint8_t queue[kQueueSize] = {};
    size_t head = 0;  // first byte not yet decoded
    size_t tail = 0;  // one past the last byte read
    int64_t last_read_ms = 0;
    int esc_ms = kDefaultEscMs;
    bool in_string = false;   // the rest of an over-long terminal string comes
    bool meta_8bit = false;   // TOQ_META8=1: the terminal sets the 8th bit for Alt
    bool configured = false;  // the environment has been read
    int bells = 0;
    PasteState paste;
    TypedState typed;
    bool resize_ends_read = false;  // a safe point: a new terminal size ends the read
};

KeyboardState g_keys;

void hold_typed(uint32_t ch) {
    g_keys.typed.ready = ch != 0;
    g_keys.typed.ch = ch;
}

int esc_ms_from_environment() {
    const char* text = std::getenv("TOQ_ESC_MS");
    if (text == nullptr || *text == '\0') return kDefaultEscMs;
    char* end = nullptr;
    const long ms = std::strtol(text, &end, 10);
    if (*end != '\0' || ms < 0 || ms > 5000) return kDefaultEscMs;
    return static_cast<int>(ms);
}

void configure() {
    if (g_keys.configured) return;
    g_keys.esc_ms = esc_ms_from_environment();
    const char* meta = std::getenv("TOQ_META8");
    g_keys.meta_8bit = meta != nullptr && std::strcmp(meta, "1") == 0;
    g_keys.configured = true;
}

size_t queued() {
    return g_keys.tail - g_keys.head;
}

bool silent_for_esc_wait() {
    return monotonic_ms() - g_keys.last_read_ms >= g_keys.esc_ms;
}

// The over-long string's bytes so far are dropped. A silence ends it, with
// the ESC that may have been the start of its ST: what comes next is keys.
void skip_string_rest(bool silence) {
    if (!g_keys.in_string) return;
    bool ended = false;
    g_keys.head += decode_string_rest(g_keys.queue + g_keys.head, queued(), &ended);
    if (!ended && silence) g_keys.head = g_keys.tail;
    if (ended || silence) g_keys.in_string = false;
    if (g_keys.head == g_keys.tail) g_keys.head = g_keys.tail = 0;
}

void make_room() {
    if (g_keys.head == 0) return;
    std::memmove(g_keys.queue, g_keys.queue + g_keys.head, queued());
    g_keys.tail -= g_keys.head;
    g_keys.head = 0;
}

// Reads what the terminal has, waiting up to timeout_ms (-1: for ever) for it.
// Returns true when bytes were added. A terminal that has gone away (read
// gives 0, EIO or another error) ends the program through term_exit.
bool fill(int timeout_ms) {
    const int fd = term_input_fd();
    if (fd < 0) return false;
    struct pollfd p[2] = {{fd, POLLIN, 0}, {term_wake_fd(), POLLIN, 0}};
    const int r = poll(p, p[1].fd >= 0 ? 2 : 1, timeout_ms);
    if (r < 0) {
        if (errno == EINTR) term_service_signals();
        return false;
    }
    if (r == 0) return false;
    if (p[1].revents != 0) term_service_signals();
    if (p[0].revents == 0) return false;
    skip_string_rest(silent_for_esc_wait());
    make_room();
    if (g_keys.tail == kQueueSize) return false;  // full: decode first
    const ssize_t n = read(fd, g_keys.queue + g_keys.tail, kQueueSize - g_keys.tail);
    if (n > 0) {
        g_keys.tail += static_cast<size_t>(n);
        g_keys.last_read_ms = monotonic_ms();
        return true;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return false;
    term_exit(SIGHUP);
    return false;
}

void take(size_t used, const DecodedKey& k, KeyEvent* event) {
    event->is_key = k.is_key;
    event->word = k.word;
    event->len = static_cast<int>(used < kKeyEventBytes ? used : kKeyEventBytes);
    std::memcpy(event->bytes, g_keys.queue + g_keys.head, static_cast<size_t>(event->len));
    g_keys.head += used;
    if (k.string_open) g_keys.in_string = true;
    if (g_keys.head == g_keys.tail) g_keys.head = g_keys.tail = 0;
}

// Decodes the item at the head of the queue without taking it. False when
// there is none: the queue is empty, holds the rest of an over-long string,
// or a sequence not yet complete.
bool decode_head(DecodedKey* k, size_t* used) {
    skip_string_rest(silent_for_esc_wait());
    if (g_keys.in_string || queued() == 0) return false;
    *used = decode_key(g_keys.queue + g_keys.head, queued(), k, g_keys.meta_8bit);
    return *used != KEY_PARTIAL;
}

// decode_head, and a sequence whose wait has run out taken as it stands.
bool peek(DecodedKey* k, size_t* used) {
    for (;;) {
        if (decode_head(k, used)) return true;
        if (g_keys.in_string || queued() == 0 || !silent_for_esc_wait()) return false;
        // The rest may be in the terminal already, only not read yet.
        if (fill(0)) continue;
        *used = decode_cut_off(g_keys.queue + g_keys.head, queued(), k);
        return true;
    }
}

int wait_limit_ms() {
    if (queued() == 0 && !g_keys.in_string) return -1;
    const int64_t left = g_keys.esc_ms - (monotonic_ms() - g_keys.last_read_ms);
    return left > 0 ? static_cast<int>(left) : 0;
}

// The item peek found (used bytes) is the start bracket of a paste.
bool is_paste_start(size_t used) {
    return used == kMarkLen && queued() >= kMarkLen &&
           std::memcmp(g_keys.queue + g_keys.head, kPasteStart, kMarkLen) == 0;
}

void append_paste(const uint8_t* b, size_t n) {
    const size_t room = kPasteMax - g_keys.paste.text.size();
    if (n > room) g_keys.paste.overflow = true;
    g_keys.paste.text.append(reinterpret_cast<const char*>(b), n < room ? n : room);
}

// Everything up to the end bracket is text, Esc and CR included. The bytes
// that may be the start of the end bracket wait for the next read.
void collect_paste() {
    g_keys.paste.text.clear();
    g_keys.paste.overflow = false;
    for (;;) {
        const uint8_t* at = g_keys.queue + g_keys.head;
        const size_t n = queued();
        const uint8_t* end = static_cast<const uint8_t*>(memmem(at, n, kPasteEnd, kMarkLen));
        if (end) {
            append_paste(at, static_cast<size_t>(end - at));
            g_keys.head += static_cast<size_t>(end - at) + kMarkLen;
            break;
        }
        const size_t safe = n > kMarkLen - 1 ? n - (kMarkLen - 1) : 0;
        append_paste(at, safe);
        g_keys.head += safe;
        if (monotonic_ms() - g_keys.last_read_ms >= kPasteSilenceMs) {
            append_paste(g_keys.queue + g_keys.head, queued());
            g_keys.head = g_keys.tail;
            break;
        }
        fill(kPasteSilenceMs);
    }
    if (g_keys.head == g_keys.tail) g_keys.head = g_keys.tail = 0;
}

// Takes the item peek found and throws it away; a paste goes whole, even
// when its end comes later.
void drop_item(size_t used, const DecodedKey& k) {
    const bool paste = is_paste_start(used);
    KeyEvent dropped;
    take(used, k, &dropped);
    if (paste) collect_paste();
    g_keys.paste.text.clear();
}

// Throws away what is queued while the terminal is too small.
void discard_queued() {
    DecodedKey k;
    size_t used = 0;
    while (term_too_small() && peek(&k, &used)) drop_item(used, k);
}

// While the terminal is too small for the grid nobody sees what a key does:
// keys typed meanwhile are thrown away, and only signals and a hangup are
// acted on.
void wait_for_room() {
    g_keys.paste.keys.clear();
    g_keys.paste.key_pos = 0;
    discard_queued();
    term_service_signals();
    notice_settled();
    screen_flush();
    if (!term_too_small()) return;  // the resize came while serviced
    fill(wait_limit_ms());
    discard_queued();
}

// A paste given to a dialog: its characters as typed keys, without line
// ends (which would answer the dialog) and other control bytes.
// Each line end (CR LF, a lone CR or LF) is Enter when lines are typed,
// else nothing.
void paste_as_keys(bool lines) {
    const std::string& text = g_keys.paste.text;
    const auto* b = reinterpret_cast<const uint8_t*>(text.data());
    g_keys.paste.keys.clear();
    g_keys.paste.chars.clear();
    g_keys.paste.key_pos = 0;
    g_keys.paste.char_pos = 0;
    for (size_t i = 0; i < text.size();) {
        const Utf8Unit u = utf8_unit(b + i, text.size() - i);
        const uint32_t c = u.cp;
        i += u.size;
        // Characters beyond ASCII come as typed characters, as typed ones do.
        if (u.valid && c >= 0xA0) {
            g_keys.paste.keys.push_back(kScriptCharWord);
            g_keys.paste.chars.push_back(c);
        }
        if (c == '\t') g_keys.paste.keys.push_back(kTabWord);
        if (c >= 0x20 && c <= 0x7E)
            g_keys.paste.keys.push_back(ascii_key_word(static_cast<uint8_t>(c)));
        if (lines && (c == '\n' || c == '\r')) {
            g_keys.paste.keys.push_back(kEnterWord);
            if (c == '\r' && i < text.size() && text[i] == '\n') ++i;
        }
    }
    g_keys.paste.text.clear();
}

// A paste is collected: what its reader makes of it. True when the reader
// gets key word 0 for its block.
bool give_paste() {
    switch (g_keys.paste.use) {
        case PasteUse::kBlock:
            g_keys.paste.ready = true;
            return true;
        case PasteUse::kTyped:
        case PasteUse::kTypedLines:
            paste_as_keys(g_keys.paste.use == PasteUse::kTypedLines);
            return false;
        case PasteUse::kRefused:
            g_keys.paste.text.clear();
            sound_bell();
            return false;
    }
    return false;
}

bool take_paste_key(KeyEvent* event) {
    PasteState& p = g_keys.paste;
    if (p.key_pos >= p.keys.size()) return false;
    *event = KeyEvent{};
    event->is_key = true;
    event->word = p.keys[p.key_pos++];
    if (event->word == kScriptCharWord) {
        hold_typed(p.char_pos < p.chars.size() ? p.chars[p.char_pos++] : 0);
        event->word = 0;  // no key: the reader asks for the character
    }
    return true;
}

// The read ends with no key (word 0) for the caller's re-layout; keys
// already typed come first.
bool ended_by_resize(const GridSize& at_start, KeyEvent* event) {
    if (!g_keys.resize_ends_read || terminal_grid_size() == at_start) return false;
    *event = KeyEvent{};
    event->is_key = true;
    return true;
}

void read_item(KeyEvent* event, bool flush_screen) {
    configure();
    if (term_input_fd() < 0) {
        *event = KeyEvent{};
        event->is_key = true;
        event->word = kEscWord;
        return;
    }
    g_keys.paste.ready = false;  // a block not taken before the next key is not taken
    hold_typed(0);
    const GridSize at_start = terminal_grid_size();
    for (;;) {
        if (flush_screen && term_too_small()) {
            wait_for_room();
            continue;
        }
        if (take_paste_key(event)) return;
        DecodedKey k;
        size_t used = 0;
        if (peek(&k, &used)) {
            const bool paste = is_paste_start(used);
            take(used, k, event);
            if (!paste) {
                hold_typed(k.ch);
                return;
            }
            collect_paste();
            if (!give_paste()) continue;
            event->is_key = true;
            event->word = 0;  // no key: the reader asks for the block
            return;
        }
        if (fill(0)) continue;  // type-ahead the terminal holds: no wait yet
        term_service_signals();
        if (ended_by_resize(at_start, event)) return;
        if (flush_screen) {
            notice_settled();
            screen_flush();
        }
        fill(wait_limit_ms());
    }
}

// The size after a script's resize word becomes the stand-in terminal's;
// true when it ends the read.
bool take_script_resize() {
    std::vector<uint16_t>& script = g_keys.script;
    if (g_keys.script_pos + 2 > script.size()) {
        g_keys.script_pos = script.size();
        return false;
    }
    const int rows = script[g_keys.script_pos];
    const int cols = script[g_keys.script_pos + 1];
    g_keys.script_pos += 2;
    set_stand_in_terminal(rows, cols);
    return g_keys.resize_ends_read;
}

uint16_t next_script_word() {
    for (;;) {
        if (g_keys.script_hook) g_keys.script_hook();
        hold_typed(0);  // a typed character not taken before the next key is not taken
        KeyEvent pasted;
        if (take_paste_key(&pasted)) return pasted.word;
        if (g_keys.script_pos >= g_keys.script.size()) {
            // A dialog that refuses Esc would wait for ever on a used-up script:
            // end the test run with a clear word instead of hanging it.
            if (++g_keys.script_overrun > kScriptOverrunLimit) {
                std::fprintf(stderr, "key script used up: a dialog keeps refusing Esc\n");
                std::abort();
            }
            return kEscWord;
        }
        const uint16_t word = g_keys.script[g_keys.script_pos++];
        if (word == kScriptCharWord) {
            TypedState& t = g_keys.typed;
            hold_typed(t.script_pos < t.script.size() ? t.script[t.script_pos++] : 0);
            return 0;  // no key: the reader asks for the character
        }
        g_keys.paste.ready = false;  // as read_item
        if (word == kScriptResizeWord) {
            if (!take_script_resize()) continue;
            return 0;  // no key: the reader lays the screen out anew, as read_item
        }
        if (word != kScriptPasteWord) return word;
        g_keys.paste.text = g_keys.paste.script_text;
        g_keys.paste.overflow = false;
        if (give_paste()) return 0;  // no key: the reader asks for the block, as read_item
    }
}

}  // namespace

uint16_t wait_key_word() {
    if (g_keys.scripted) return next_script_word();
    KeyEvent event;
    do {
        read_item(&event, true);
    } while (!event.is_key);
    return event.word;
}

void read_key_event(KeyEvent* event) {
    if (g_keys.scripted) {
        *event = KeyEvent{};
        event->is_key = true;
        event->word = next_script_word();
        return;
    }
    read_item(event, false);
}

bool key_waiting() {
    // Nothing is read past a paste block or a typed character until it is taken.
    if (g_keys.paste.ready || g_keys.typed.ready) return false;
    if (g_keys.paste.key_pos < g_keys.paste.keys.size()) return true;
    if (g_keys.scripted) return g_keys.script_pos < g_keys.script.size();
    if (term_input_fd() < 0) return false;
    configure();
    fill(0);
    for (;;) {
        DecodedKey k;
        size_t used = 0;
        if (!peek(&k, &used)) return false;
        // A paste its reader refuses stands for no key.
        const bool refused = g_keys.paste.use == PasteUse::kRefused && is_paste_start(used);
        if (k.is_key && !refused) return true;
        drop_item(used, k);
        if (refused) sound_bell();
    }
}

void flush_type_ahead() {
    if (g_keys.scripted) return;
    configure();
    g_keys.paste.keys.clear();
    g_keys.paste.key_pos = 0;
    // What the terminal holds goes too, read rather than flushed. A sequence
    // not yet complete stays for its wait to decide, even one whose wait has
    // run out: a lone Esc typed during a run of beeps must still arrive.
    DecodedKey k;
    size_t used = 0;
    do {
        while (decode_head(&k, &used)) drop_item(used, k);
    } while (fill(0));
}

void sound_bell() {
    ++g_keys.bells;
    if (term_active()) term_write("\a", 1);
}

int keyboard_bells() {
    return g_keys.bells;
}

void keyboard_use_script(const std::vector<uint16_t>& words) {
    g_keys.scripted = true;
    g_keys.script = words;
    g_keys.script_pos = 0;
    g_keys.script_overrun = 0;
    g_keys.paste.keys.clear();
    g_keys.paste.key_pos = 0;
}

void keyboard_use_terminal() {
    g_keys.scripted = false;
    g_keys.script.clear();
    g_keys.script_pos = 0;
}

int keyboard_script_left() {
    if (!g_keys.scripted) return 0;
    return static_cast<int>(g_keys.script.size() - g_keys.script_pos);
}

void keyboard_set_script_hook(void (*hook)()) {
    g_keys.script_hook = hook;
}

void reset_keyboard() {
    g_keys.script_hook = nullptr;
    g_keys.scripted = false;
    g_keys.script.clear();
    g_keys.script_pos = 0;
    g_keys.head = g_keys.tail = 0;
    g_keys.last_read_ms = 0;
    g_keys.in_string = false;
    g_keys.configured = false;
    g_keys.bells = 0;
    g_keys.paste = PasteState{};
    g_keys.typed = TypedState{};
    g_keys.resize_ends_read = false;
}

PasteUse keyboard_paste_use(PasteUse use) {
    const PasteUse before = g_keys.paste.use;
    g_keys.paste.use = use;
    return before;
}

void keyboard_resize_ends_read(bool on) {
    g_keys.resize_ends_read = on;
}

bool paste_waiting() {
    return g_keys.paste.ready;
}

bool typed_char_waiting() {
    return g_keys.typed.ready;
}

bool take_typed_char(uint32_t* code_point) {
    if (!g_keys.typed.ready) return false;
    g_keys.typed.ready = false;
    *code_point = g_keys.typed.ch;
    return true;
}

void keyboard_script_chars(const std::vector<uint32_t>& code_points) {
    g_keys.typed.script = code_points;
    g_keys.typed.script_pos = 0;
}

bool take_paste(std::string* text, bool* too_long) {
    if (!g_keys.paste.ready) return false;
    g_keys.paste.ready = false;
    *text = g_keys.paste.text;
    *too_long = g_keys.paste.overflow;
    g_keys.paste.text.clear();
    return true;
}

void keyboard_script_paste(const std::string& bytes) {
    g_keys.paste.script_text = bytes;
}

std::string paste_cp437(const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size());
    const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
    const size_t n = bytes.size();
    for (size_t i = 0; i < n;) {
        const uint8_t c = b[i];
        DecodedKey k;
        const size_t used = c < 0xC2 || c > 0xF4 ? 1 : decode_key(b + i, n - i, &k);
        const bool character = c >= 0xC2 && used > 1 && (k.word >> 8) == 0;
        if (!character) {
            out += static_cast<char>(c);  // ASCII, or a byte that is no UTF-8
            ++i;
            continue;
        }
        const uint8_t glyph = static_cast<uint8_t>(k.word & 0xFF);
        out += glyph ? static_cast<char>(glyph) : '?';
        i += used;
    }
    return out;
}

int keyboard_esc_ms() {
    configure();
    return g_keys.esc_ms;
}
