// The pieces the key decoder's two files share: the one Key every terminal
// family's form of a key is reduced to, and the CSI and SS3 readers.
#pragma once
#include <cstddef>
#include <cstdint>

namespace keyparts {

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
    bool string_open = false;  // KIND_NONE: an over-long terminal string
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

// The bytes the sequence at b takes (ESC [ or ESC O included), KEY_PARTIAL
// while it may go on; *key what it stands for.
size_t decode_csi(const uint8_t* b, size_t len, Key* key);
size_t decode_ss3(const uint8_t* b, size_t len, Key* key);

}  // namespace keyparts
