// The CSI and SS3 sequences of every terminal family (legacy keys with
// modifier parameters, xterm modifyOtherKeys, the kitty protocol) reduced to
// one Key.
#include "platform/key_parts.h"
#include "platform/keydecode.h"

namespace keyparts {

namespace {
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

}  // namespace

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

namespace {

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

}  // namespace

size_t decode_ss3(const uint8_t* b, size_t len, Key* key) {
    if (len < 3) return KEY_PARTIAL;
    if (b[2] < 0x40 || b[2] > 0x7E) {
        *key = char_key('O', MOD_ALT);  // not SS3 after all: Alt-O
        return 2;
    }
    *key = ss3_key(b[2]);
    return 3;
}

}  // namespace keyparts
