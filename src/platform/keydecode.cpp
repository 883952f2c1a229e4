// Terminal bytes to PC key words. Every terminal family's form of a key (legacy
// controls, SS3, CSI with modifier parameters, xterm modifyOtherKeys, the kitty
// protocol) is first reduced to one Key: a functional key or a character with
// Shift, Alt and Ctrl. Then the PC's word for that key and those modifiers is
// looked up, so all families agree by construction.
#include "platform/keydecode.h"

#include "platform/cp437.h"
#include "platform/key_parts.h"

namespace {

using namespace keyparts;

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
    out->string_open = k.string_open;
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

// ---- terminal strings ---------------------------------------------------------

bool is_string_start(uint8_t c) {
    return c == ']' || c == 'P' || c == '_' || c == '^' || c == 'X';
}

enum StringEnd { STRING_DONE, STRING_PARTIAL, STRING_LONG };

// Reads a string's body from b[start]. BEL and ST (ESC \) end it, CAN and
// SUB cancel it (all taken with it); an ESC before anything else ends it
// too, and begins the next item. *used: the bytes it takes.
StringEnd scan_string(const uint8_t* b, size_t len, size_t start, size_t* used) {
    for (size_t i = start; i < len; ++i) {
        if (i >= kMaxTerminalString) {
            *used = i;
            return STRING_LONG;
        }
        const uint8_t x = b[i];
        if (x == 0x07 || x == 0x18 || x == 0x1A) {
            *used = i + 1;
            return STRING_DONE;
        }
        if (x != ESC) continue;
        if (i + 1 == len) return STRING_PARTIAL;
        *used = b[i + 1] == '\\' ? i + 2 : i;
        return STRING_DONE;
    }
    return STRING_PARTIAL;
}

size_t decode_string(const uint8_t* b, size_t len, Key* key, bool meta_8bit) {
    size_t used = 0;
    const StringEnd end = scan_string(b, len, 2, &used);
    if (end == STRING_PARTIAL) return KEY_PARTIAL;
    if (used == 2) {
        // Ended at once by the next sequence: no terminal sends that, but a
        // key typed ahead after Alt with the introducer does.
        decode_plain(b + 1, 1, key, meta_8bit);
        key->mods |= MOD_ALT;
        return 2;
    }
    *key = no_key();
    key->string_open = end == STRING_LONG;
    return used;
}

size_t decode_escape(const uint8_t* b, size_t len, Key* key, bool meta_8bit) {
    if (len < 2) return KEY_PARTIAL;
    if (b[1] == '[') return decode_csi(b, len, key);
    if (b[1] == 'O') return decode_ss3(b, len, key);
    if (is_string_start(b[1])) return decode_string(b, len, key, meta_8bit);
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
    const bool escape = len >= 2 && bytes[0] == ESC;
    const bool string = escape && is_string_start(bytes[1]);
    if (len == 1 && bytes[0] == ESC) key = fn_key(FN_ESC, 0);
    if (len == 2 && escape && (bytes[1] == 'O' || bytes[1] == '[' || string)) {
        key = char_key(bytes[1], MOD_ALT);
    } else if (string) {
        key = no_key();
    }
    finish(key, out);
    return len;
}

size_t decode_string_rest(const uint8_t* bytes, size_t len, bool* ended) {
    size_t used = 0;
    const StringEnd end = scan_string(bytes, len, 0, &used);
    *ended = end == STRING_DONE;
    if (end != STRING_PARTIAL) return used;
    return len > 0 && bytes[len - 1] == ESC ? len - 1 : len;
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
