// Terminal bytes to PC key words. Every terminal family's form of a key (legacy
// controls, SS3, CSI with modifier parameters, xterm modifyOtherKeys, the kitty
// protocol) is first reduced to one Key: a functional key or a character with
// Shift, Alt and Ctrl. Then the PC's word for that key and those modifiers is
// looked up, so all families agree by construction.
#include "platform/keydecode.h"

#include "platform/cp437.h"

namespace {

constexpr uint8_t ESC = 0x1B;
// A sequence that has not ended after this many bytes is not one a terminal
// sends; it is dropped as an unknown key rather than waited on for ever.
constexpr size_t MAX_SEQUENCE = 64;

enum : unsigned { MOD_SHIFT = 1, MOD_ALT = 2, MOD_CTRL = 4, MOD_FOREIGN = 8 };

// clang-format off
enum Fn : uint8_t {
    FN_UP, FN_DOWN, FN_RIGHT, FN_LEFT, FN_HOME, FN_END, FN_PGUP, FN_PGDN, FN_INS, FN_DEL,
    FN_BEGIN,  // keypad 5 without Num Lock
    FN_F1, FN_F2, FN_F3, FN_F4, FN_F5, FN_F6, FN_F7, FN_F8, FN_F9, FN_F10, FN_F11, FN_F12,
    FN_ENTER, FN_TAB, FN_BACKSPACE, FN_ESC,
    FN_KP0, FN_KP1, FN_KP2, FN_KP3, FN_KP4, FN_KP5, FN_KP6, FN_KP7, FN_KP8, FN_KP9,
    FN_KP_MINUS, FN_KP_PLUS, FN_KP_STAR, FN_KP_SLASH, FN_KP_DOT, FN_KP_ENTER,
    FN_COUNT
};
// clang-format on

// The PC's words for each functional key; Alt wins over Ctrl over Shift, as in
// the keyboard BIOS. Words outside the editor's table (Ctrl-Up, F11, Alt-Tab...)
// are kept faithful so that `toq --keys` shows what the PC would have seen.
struct FnWords {
    uint16_t plain, shift, ctrl, alt;
};

constexpr FnWords fn_words[FN_COUNT] = {
    {0x4800, 0x4800, 0x8D00, 0x9800},  // Up
    {0x5000, 0x5000, 0x9100, 0xA000},  // Down
    {0x4D00, 0x4D00, 0x7400, 0x9D00},  // Right
    {0x4B00, 0x4B00, 0x7300, 0x9B00},  // Left
    {0x4700, 0x4700, 0x7700, 0x9700},  // Home
    {0x4F00, 0x4F00, 0x7500, 0x9F00},  // End
    {0x4900, 0x4900, 0x8400, 0x9900},  // PgUp
    {0x5100, 0x5100, 0x7600, 0xA100},  // PgDn
    {0x5200, 0x5200, 0x9200, 0xA200},  // Ins
    {0x5300, 0x5300, 0x9300, 0xA300},  // Del
    {0x4C00, 0x4C00, 0x8F00, 0x0000},  // keypad 5, Num Lock off
    {0x3B00, 0x5400, 0x5E00, 0x6800},  // F1
    {0x3C00, 0x5500, 0x5F00, 0x6900},
    {0x3D00, 0x5600, 0x6000, 0x6A00},
    {0x3E00, 0x5700, 0x6100, 0x6B00},
    {0x3F00, 0x5800, 0x6200, 0x6C00},
    {0x4000, 0x5900, 0x6300, 0x6D00},
    {0x4100, 0x5A00, 0x6400, 0x6E00},
    {0x4200, 0x5B00, 0x6500, 0x6F00},
    {0x4300, 0x5C00, 0x6600, 0x7000},
    {0x4400, 0x5D00, 0x6700, 0x7100},  // F10
    {0x8500, 0x8700, 0x8900, 0x8B00},  // F11
    {0x8600, 0x8800, 0x8A00, 0x8C00},  // F12
    {0x1C0D, 0x1C0D, 0x1C0A, 0x1C00},  // Enter
    {0x0F09, 0x0F00, 0x9400, 0xA500},  // Tab
    {0x0E08, 0x0E08, 0x0E7F, 0x0E00},  // Backspace
    {0x011B, 0x011B, 0x011B, 0x0100},  // Esc
    // Keypad digits with Num Lock on: Shift undoes Num Lock, as on the PC; Alt
    // with keypad digits composes a character there, never a key.
    {0x5230, 0x5200, 0x9200, 0},
    {0x4F31, 0x4F00, 0x7500, 0},
    {0x5032, 0x5000, 0x9100, 0},
    {0x5133, 0x5100, 0x7600, 0},
    {0x4B34, 0x4B00, 0x7300, 0},
    {0x4C35, 0x4C00, 0x8F00, 0},
    {0x4D36, 0x4D00, 0x7400, 0},
    {0x4737, 0x4700, 0x7700, 0},
    {0x4838, 0x4800, 0x8D00, 0},
    {0x4939, 0x4900, 0x8400, 0},
    {0x4A2D, 0x4A2D, 0x8E00, 0x4A00},  // keypad -
    {0x4E2B, 0x4E2B, 0x9000, 0x4E00},  // keypad +
    {0x372A, 0x372A, 0x9600, 0x3700},  // keypad *
    {0x352F, 0x352F, 0x9500, 0xA400},  // keypad /
    {0x532E, 0x5300, 0x9300, 0},       // keypad .
    {0x1C0D, 0x1C0D, 0x1C0A, 0xA600},  // keypad Enter
};

// Scan codes of the US layout for every printable ASCII character.
struct ScanTable {
    uint8_t scan[128] = {};
};

constexpr ScanTable make_scan_table() {
    ScanTable t;
    auto row = [&t](const char* keys, uint8_t first) {
        for (int i = 0; keys[i] != '\0'; ++i) t.scan[static_cast<uint8_t>(keys[i])] = first + i;
    };
    row("1234567890-=", 0x02);
    row("!@#$%^&*()_+", 0x02);
    row("qwertyuiop[]", 0x10);
    row("QWERTYUIOP{}", 0x10);
    row("asdfghjkl;'`", 0x1E);
    row("ASDFGHJKL:\"~", 0x1E);
    row("\\zxcvbnm,./", 0x2B);
    row("|ZXCVBNM<>?", 0x2B);
    row(" ", 0x39);
    return t;
}

constexpr ScanTable scan_table = make_scan_table();

enum Kind : uint8_t {
    KIND_FN,       // fn with mods
    KIND_CHAR,     // ch with mods; Shift is already in ch
    KIND_UNKNOWN,  // a key the PC never had: word 0
    KIND_NONE,     // not a key press at all
};

struct Key {
    Kind kind = KIND_UNKNOWN;
    uint8_t fn = 0;
    unsigned mods = 0;
    uint32_t ch = 0;
};

constexpr Key fn_key(uint8_t fn, unsigned mods) {
    return Key{KIND_FN, fn, mods, 0};
}
constexpr Key char_key(uint32_t ch, unsigned mods) {
    return Key{KIND_CHAR, 0, mods, ch};
}
constexpr Key unknown_key() {
    return Key{KIND_UNKNOWN, 0, 0, 0};
}
constexpr Key no_key() {
    return Key{KIND_NONE, 0, 0, 0};
}

uint16_t fn_word(uint8_t fn, unsigned mods) {
    if (mods & MOD_FOREIGN) return 0;
    const FnWords& w = fn_words[fn];
    if (mods & MOD_ALT) return w.alt;
    if (mods & MOD_CTRL) return w.ctrl;
    if (mods & MOD_SHIFT) return w.shift;
    return w.plain;
}

bool is_letter(uint32_t ch) {
    return (ch | 0x20) >= 'a' && (ch | 0x20) <= 'z';
}

// Ctrl with the few non-letter keys that have a control character on the PC.
uint16_t ctrl_symbol_word(uint32_t ch) {
    switch (ch) {
        case '@':
        case '2':
            return 0x0300;
        case '^':
        case '6':
            return 0x071E;
        case '_':
        case '-':
            return 0x0C1F;
        case '[':
        case '{':
            return 0x1A1B;
        case ']':
        case '}':
            return 0x1B1D;
        case '\\':
        case '|':
            return 0x2B1C;
        case ' ':
            return 0x3920;
        default:
            return 0;
    }
}

uint16_t ascii_word_with(uint32_t ch, unsigned mods) {
    const unsigned scan = scan_table.scan[ch];
    if (mods & MOD_ALT) {
        if (ch == ' ') return 0x3920;
        if (scan >= 0x02 && scan <= 0x0D) return static_cast<uint16_t>((scan + 0x76) << 8);
        return static_cast<uint16_t>(scan << 8);
    }
    if (mods & MOD_CTRL) {
        if (is_letter(ch)) return static_cast<uint16_t>(scan << 8 | (ch & 0x1F));
        return ctrl_symbol_word(ch);
    }
    if (scan == 0) return 0;
    return static_cast<uint16_t>(scan << 8 | ch);
}

uint16_t char_word(uint32_t ch, unsigned mods) {
    if (mods & MOD_FOREIGN) return 0;
    if (ch < 0x80) return ascii_word_with(ch, mods);
    // Other characters come as the PC's national keyboards give them: scan 0
    // and the code page 437 byte. With Ctrl or Alt they are no PC key.
    if (mods & (MOD_ALT | MOD_CTRL)) return 0;
    return cp437_of(ch);
}

void finish(const Key& k, DecodedKey* out) {
    out->is_key = k.kind != KIND_NONE;
    out->word = 0;
    out->ch = 0;
    if (k.kind == KIND_FN) out->word = fn_word(k.fn, k.mods);
    if (k.kind == KIND_CHAR) out->word = char_word(k.ch, k.mods);
    if (k.kind == KIND_CHAR && k.ch >= 0x80 && !(k.mods & (MOD_ALT | MOD_CTRL | MOD_FOREIGN)))
        out->ch = k.ch;
}

// ---- one byte or one UTF-8 character ----------------------------------------

Key control_key(uint8_t c) {
    switch (c) {
        case 0x00:
            return char_key('@', MOD_CTRL);
        case 0x09:
            return fn_key(FN_TAB, 0);
        case 0x0D:
            return fn_key(FN_ENTER, 0);
        case 0x1B:
            return fn_key(FN_ESC, 0);
        case 0x1C:
            return char_key('\\', MOD_CTRL);
        case 0x1D:
            return char_key(']', MOD_CTRL);
        case 0x1E:
            return char_key('^', MOD_CTRL);
        case 0x1F:
            return char_key('_', MOD_CTRL);
        case 0x7F:
            return fn_key(FN_BACKSPACE, 0);
        default:
            return char_key('a' + c - 1, MOD_CTRL);  // 08h is Ctrl-H: Backspace sends 7Fh
    }
}

size_t utf8_length(uint8_t lead) {
    if (lead < 0xC2 || lead > 0xF4) return 0;
    if (lead < 0xE0) return 2;
    if (lead < 0xF0) return 3;
    return 4;
}

size_t decode_utf8(const uint8_t* b, size_t len, Key* key, bool meta_8bit) {
    const size_t need = utf8_length(b[0]);
    *key = unknown_key();
    if (need == 0) return 1;
    uint32_t cp = b[0] & (0x7F >> need);
    for (size_t i = 1; i < need; ++i) {
        if (i >= len) return KEY_PARTIAL;
        if ((b[i] & 0xC0) != 0x80) return i;
        cp = cp << 6 | (b[i] & 0x3F);
    }
    const uint32_t least[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < least[need] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return need;
    if (meta_8bit && cp >= 0xA0 && cp <= 0xFE) {
        *key = char_key(cp - 0x80, MOD_ALT);
    } else {
        *key = char_key(cp, 0);
    }
    return need;
}

size_t decode_plain(const uint8_t* b, size_t len, Key* key, bool meta_8bit) {
    if (b[0] < 0x20 || b[0] == 0x7F) {
        *key = control_key(b[0]);
        return 1;
    }
    if (b[0] < 0x80) {
        *key = char_key(b[0], 0);
        return 1;
    }
    return decode_utf8(b, len, key, meta_8bit);
}

// ---- CSI ------------------------------------------------------------------

constexpr int MAX_PARAMS = 4;
constexpr int MAX_SUBS = 3;

struct Csi {
    uint8_t marker = 0;  // '<', '=', '>' or '?' before the parameters
    uint8_t final = 0;
    bool intermediate = false;
    bool malformed = false;  // too many parameters, or a marker out of place
    int count = 0;           // parameters given
    uint32_t p[MAX_PARAMS][MAX_SUBS] = {};
};

enum CsiEnd { CSI_DONE, CSI_PARTIAL, CSI_BROKEN };

// Reads from b[start] (just after ESC [) to the final byte. A sequence broken
// by a control or non-ASCII byte ends before it (ESC starts the next key; CAN
// and SUB are the cancel bytes and are taken with it).
CsiEnd scan_csi(const uint8_t* b, size_t len, size_t start, Csi* c, size_t* used) {
    int k = 0, s = 0;
    for (size_t i = start; i < len; ++i) {
        const uint8_t x = b[i];
        if (i >= MAX_SEQUENCE) {
            *used = i;
            return CSI_BROKEN;
        }
        if (x >= '0' && x <= '9') {
            if (k < MAX_PARAMS && s < MAX_SUBS) {
                uint32_t& v = c->p[k][s];
                v = v > 0x10FFFF ? v : v * 10 + (x - '0');
            }
            c->count = k + 1;
        } else if (x == ':') {
            ++s;
            c->malformed |= s >= MAX_SUBS;
        } else if (x == ';') {
            ++k;
            s = 0;
            c->malformed |= k >= MAX_PARAMS;
            c->count = k + 1;
        } else if (x >= 0x3C && x <= 0x3F) {
            if (i == start) {
                c->marker = x;
            } else {
                c->malformed = true;
            }
        } else if (x >= 0x20 && x <= 0x2F) {
            c->intermediate = true;
        } else if (x >= 0x40 && x <= 0x7E) {
            c->final = x;
            *used = i + 1;
            return CSI_DONE;
        } else {
            *used = (x == 0x18 || x == 0x1A) ? i + 1 : i;
            return CSI_BROKEN;
        }
    }
    if (len >= MAX_SEQUENCE) {
        *used = len;
        return CSI_BROKEN;
    }
    return CSI_PARTIAL;
}

// The modifier parameter: 1 + Shift 1 + Alt 2 + Ctrl 4 (+ Super 8, Hyper 16,
// Meta 32, Caps Lock 64, Num Lock 128 from kitty). The locks change nothing
// here; Meta is taken as Alt; Super and Hyper make keys the PC never had.
unsigned modifiers_of(uint32_t param) {
    const uint32_t bits = param > 0 ? param - 1 : 0;
    unsigned mods = 0;
    if (bits & 1) mods |= MOD_SHIFT;
    if (bits & (2 | 32)) mods |= MOD_ALT;
    if (bits & 4) mods |= MOD_CTRL;
    if (bits & (8 | 16)) mods |= MOD_FOREIGN;
    return mods;
}

bool is_release(const Csi& c) {
    return c.p[1][1] == 3;
}

Key letter_key(uint8_t final, unsigned mods) {
    switch (final) {
        case 'A':
            return fn_key(FN_UP, mods);
        case 'B':
            return fn_key(FN_DOWN, mods);
        case 'C':
            return fn_key(FN_RIGHT, mods);
        case 'D':
            return fn_key(FN_LEFT, mods);
        case 'H':
            return fn_key(FN_HOME, mods);
        case 'F':
            return fn_key(FN_END, mods);
        case 'E':
            return fn_key(FN_BEGIN, mods);
        case 'P':
            return fn_key(FN_F1, mods);
        case 'Q':
            return fn_key(FN_F2, mods);
        case 'R':
            return fn_key(FN_F3, mods);
        case 'S':
            return fn_key(FN_F4, mods);
        case 'Z':
            return fn_key(FN_TAB, mods | MOD_SHIFT);
        // rxvt: Shift with the arrows
        case 'a':
            return fn_key(FN_UP, mods | MOD_SHIFT);
        case 'b':
            return fn_key(FN_DOWN, mods | MOD_SHIFT);
        case 'c':
            return fn_key(FN_RIGHT, mods | MOD_SHIFT);
        case 'd':
            return fn_key(FN_LEFT, mods | MOD_SHIFT);
        default:
            return unknown_key();
    }
}

Key tilde_key(uint32_t number, unsigned mods) {
    switch (number) {
        case 1:
        case 7:
            return fn_key(FN_HOME, mods);  // tmux, rxvt
        case 2:
            return fn_key(FN_INS, mods);
        case 3:
            return fn_key(FN_DEL, mods);
        case 4:
        case 8:
            return fn_key(FN_END, mods);  // tmux, rxvt
        case 5:
            return fn_key(FN_PGUP, mods);
        case 6:
            return fn_key(FN_PGDN, mods);
        case 11:
        case 12:
        case 13:
        case 14:
        case 15:
            return fn_key(static_cast<uint8_t>(FN_F1 + number - 11), mods);
        case 17:
        case 18:
        case 19:
        case 20:
        case 21:
            return fn_key(static_cast<uint8_t>(FN_F6 + number - 17), mods);
        case 23:
            return fn_key(FN_F11, mods);
        case 24:
            return fn_key(FN_F12, mods);
        default:
            return unknown_key();
    }
}

// A character code from modifyOtherKeys or the kitty protocol, where Enter,
// Tab, Backspace and Esc come as their control characters.
Key code_key(uint32_t code, unsigned mods) {
    switch (code) {
        case 13:
            return fn_key(FN_ENTER, mods);
        case 9:
            return fn_key(FN_TAB, mods);
        case 8:
        case 127:
            return fn_key(FN_BACKSPACE, mods);
        case 27:
            return fn_key(FN_ESC, mods);
        default:
            break;
    }
    if (code < 0x20 || (code >= 0x80 && code < 0xA0)) return unknown_key();
    return char_key(code, mods);
}

// xterm modifyOtherKeys: CSI 27 ; mods ; code ~, the code already shifted.
Key other_keys_key(const Csi& c) {
    const unsigned mods = modifiers_of(c.p[1][0]);
    const Key k = code_key(c.p[2][0], mods);
    if (k.kind == KIND_CHAR && !(mods & (MOD_ALT | MOD_CTRL))) return char_key(k.ch, 0);
    return k;
}

// kitty's keys from the Private Use Area that are not characters.
Key kitty_special(uint32_t code, unsigned mods) {
    if (code >= 57399 && code <= 57408)
        return fn_key(static_cast<uint8_t>(FN_KP0 + code - 57399), mods);
    switch (code) {
        case 57409:
            return fn_key(FN_KP_DOT, mods);
        case 57410:
            return fn_key(FN_KP_SLASH, mods);
        case 57411:
            return fn_key(FN_KP_STAR, mods);
        case 57412:
            return fn_key(FN_KP_MINUS, mods);
        case 57413:
            return fn_key(FN_KP_PLUS, mods);
        case 57414:
            return fn_key(FN_KP_ENTER, mods);
        case 57415:
            return char_key('=', mods);
        // The keypad with Num Lock off.
        case 57417:
            return fn_key(FN_LEFT, mods);
        case 57418:
            return fn_key(FN_RIGHT, mods);
        case 57419:
            return fn_key(FN_UP, mods);
        case 57420:
            return fn_key(FN_DOWN, mods);
        case 57421:
            return fn_key(FN_PGUP, mods);
        case 57422:
            return fn_key(FN_PGDN, mods);
        case 57423:
            return fn_key(FN_HOME, mods);
        case 57424:
            return fn_key(FN_END, mods);
        case 57425:
            return fn_key(FN_INS, mods);
        case 57426:
            return fn_key(FN_DEL, mods);
        case 57427:
            return fn_key(FN_BEGIN, mods);
        default:
            break;
    }
    // Caps, Scroll and Num Lock, and the modifier keys on their own.
    if ((code >= 57358 && code <= 57360) || (code >= 57441 && code <= 57454)) return no_key();
    return unknown_key();  // F13 and up, media keys
}

// kitty: CSI code[:shifted[:base]] ; mods[:event] ; text u
Key kitty_key(const Csi& c) {
    if (is_release(c)) return no_key();
    const uint32_t code = c.p[0][0];
    const unsigned mods = modifiers_of(c.p[1][0]);
    if (code >= 0xE000 && code <= 0xF8FF) return kitty_special(code, mods);
    if (mods & (MOD_ALT | MOD_CTRL)) {
        // With another layout, the key's place on the US layout (the base
        // layout key) is what the PC's scan code stood for: Alt-letters keep working.
        const uint32_t base = c.p[0][2];
        return code_key(base >= 0x20 && base < 0x7F ? base : code, mods);
    }
    const Key k = code_key(code, mods);
    if (k.kind != KIND_CHAR) return k;
    // Shift alone: the associated text, or the shifted key, is the character.
    uint32_t ch = code;
    if (c.count >= 3 && c.p[2][0] != 0) {
        ch = c.p[2][0];
    } else if ((mods & MOD_SHIFT) && c.p[0][1] != 0) {
        ch = c.p[0][1];
    } else if ((mods & MOD_SHIFT) && ch >= 'a' && ch <= 'z') {
        ch -= 0x20;
    }
    if (ch < 0x20) return unknown_key();
    return char_key(ch, mods & MOD_FOREIGN);
}

Key interpret_csi(const Csi& c) {
    // Private markers and intermediates are terminal replies (CSI ? ... u,
    // CSI ? ... c, CSI ... $y) and mouse reports, never keys.
    if (c.marker != 0 || c.intermediate) return no_key();
    if (c.malformed) return unknown_key();
    const unsigned mods = modifiers_of(c.p[1][0]);
    switch (c.final) {
        case 'u':
            return kitty_key(c);
        case '~':
            if (is_release(c)) return no_key();
            if (c.p[0][0] == 27 && c.count == 3) return other_keys_key(c);
            return tilde_key(c.p[0][0], mods);
        case '^':
            return tilde_key(c.p[0][0], MOD_CTRL);  // rxvt
        case '@':
            return tilde_key(c.p[0][0], MOD_CTRL | MOD_SHIFT);  // rxvt
        case 'I':
        case 'O':
            if (c.count == 0) return no_key();  // focus in and out
            return unknown_key();
        default:
            break;
    }
    // CSI row ; column R is a cursor report; only row 1 with a modifier can be F3.
    if (c.final == 'R' && c.count >= 2 && (c.p[0][0] != 1 || c.p[1][0] < 2 || c.p[1][0] > 16)) {
        return no_key();
    }
    if (c.count >= 1 && c.p[0][0] > 1) return unknown_key();
    if (is_release(c)) return no_key();
    return letter_key(c.final, mods);
}

size_t decode_csi(const uint8_t* b, size_t len, Key* key) {
    // The Linux console's F1 to F5: ESC [ [ A to ESC [ [ E.
    if (len >= 3 && b[2] == '[') {
        if (len == 3) return KEY_PARTIAL;
        *key = (b[3] >= 'A' && b[3] <= 'E') ? fn_key(static_cast<uint8_t>(FN_F1 + b[3] - 'A'), 0)
                                            : unknown_key();
        return (b[3] >= 0x40 && b[3] <= 0x7E) ? 4 : 3;
    }
    Csi c;
    size_t used = 0;
    switch (scan_csi(b, len, 2, &c, &used)) {
        case CSI_PARTIAL:
            return KEY_PARTIAL;
        case CSI_BROKEN:
            *key = unknown_key();
            return used;
        case CSI_DONE:
            *key = interpret_csi(c);
            return used;
    }
    return used;
}

// ---- SS3 ------------------------------------------------------------------

Key ss3_key(uint8_t final) {
    if (final >= 'p' && final <= 'y') return fn_key(static_cast<uint8_t>(FN_KP0 + final - 'p'), 0);
    switch (final) {
        case 'M':
            return fn_key(FN_KP_ENTER, 0);
        case 'j':
            return fn_key(FN_KP_STAR, 0);
        case 'k':
            return fn_key(FN_KP_PLUS, 0);
        case 'm':
            return fn_key(FN_KP_MINUS, 0);
        case 'n':
            return fn_key(FN_KP_DOT, 0);
        case 'o':
            return fn_key(FN_KP_SLASH, 0);
        case 'X':
            return char_key('=', 0);
        case 'I':
            return fn_key(FN_TAB, 0);
        // rxvt: Ctrl with the arrows
        case 'a':
            return fn_key(FN_UP, MOD_CTRL);
        case 'b':
            return fn_key(FN_DOWN, MOD_CTRL);
        case 'c':
            return fn_key(FN_RIGHT, MOD_CTRL);
        case 'd':
            return fn_key(FN_LEFT, MOD_CTRL);
        case 'Z':
            return unknown_key();
        default:
            return letter_key(final, 0);
    }
}

size_t decode_ss3(const uint8_t* b, size_t len, Key* key) {
    if (len < 3) return KEY_PARTIAL;
    if (b[2] < 0x40 || b[2] > 0x7E) {
        *key = char_key('O', MOD_ALT);  // not SS3 after all: Alt-O
        return 2;
    }
    *key = ss3_key(b[2]);
    return 3;
}

size_t decode_escape(const uint8_t* b, size_t len, Key* key, bool meta_8bit) {
    if (len < 2) return KEY_PARTIAL;
    if (b[1] == '[') return decode_csi(b, len, key);
    if (b[1] == 'O') return decode_ss3(b, len, key);
    if (b[1] == ESC) {
        // The first ESC is cut off by the next: on its own it is Esc.
        *key = fn_key(FN_ESC, 0);
        return 1;
    }
    // ESC before a key is Alt with that key.
    const size_t used = decode_plain(b + 1, len - 1, key, meta_8bit);
    if (used == KEY_PARTIAL) return KEY_PARTIAL;
    if (key->kind == KIND_FN || key->kind == KIND_CHAR) key->mods |= MOD_ALT;
    return used + 1;
}

}  // namespace

size_t decode_key(const uint8_t* bytes, size_t len, DecodedKey* out, bool meta_8bit) {
    if (len == 0) return KEY_PARTIAL;
    Key key;
    const size_t used = bytes[0] == ESC ? decode_escape(bytes, len, &key, meta_8bit)
                                        : decode_plain(bytes, len, &key, meta_8bit);
    if (used != KEY_PARTIAL) finish(key, out);
    return used;
}

size_t decode_cut_off(const uint8_t* bytes, size_t len, DecodedKey* out) {
    Key key = unknown_key();
    if (len == 1 && bytes[0] == ESC) key = fn_key(FN_ESC, 0);
    if (len == 2 && bytes[0] == ESC && (bytes[1] == 'O' || bytes[1] == '[')) {
        key = char_key(bytes[1], MOD_ALT);
    }
    finish(key, out);
    return len;
}

uint16_t ascii_key_word(uint8_t c) {
    if (c < 0x20 || c > 0x7E) return 0;
    return ascii_word_with(c, 0);
}

uint8_t cp437_of(uint32_t ch) {
    if (ch < 0x80) return 0;
    for (int b = 0x80; b <= 0xFF; ++b) {
        if (cp437_code_point(static_cast<uint8_t>(b)) == ch) return static_cast<uint8_t>(b);
    }
    return 0;
}
