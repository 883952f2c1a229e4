// Key codes: the one byte per key the whole editor works with, the mapping of
// PC key words to them (and back, for test scripts), and the key names the
// macro editor shows.
#pragma once
#include <cstdint>

using KeyCode = uint8_t;

// clang-format off
enum : KeyCode {
    KEY_NONE = 0x00,
    KEY_CTRL_A = 0x01, KEY_CTRL_B, KEY_CTRL_C, KEY_CTRL_D, KEY_CTRL_E, KEY_CTRL_F, KEY_CTRL_G,
    KEY_CTRL_H, KEY_CTRL_I, KEY_CTRL_J, KEY_CTRL_K, KEY_CTRL_L, KEY_CTRL_M, KEY_CTRL_N,
    KEY_CTRL_O, KEY_CTRL_P, KEY_CTRL_Q, KEY_CTRL_R, KEY_CTRL_S, KEY_CTRL_T, KEY_CTRL_U,
    KEY_CTRL_V, KEY_CTRL_W, KEY_CTRL_X, KEY_CTRL_Y, KEY_CTRL_Z,
    KEY_BACKSPACE = 0x08,
    KEY_TAB = 0x09,
    KEY_ESC = 0x1B,
    KEY_ALT_A = 0x80, KEY_ALT_B, KEY_ALT_C, KEY_ALT_D, KEY_ALT_E, KEY_ALT_F, KEY_ALT_G,
    KEY_ALT_H, KEY_ALT_I, KEY_ALT_J, KEY_ALT_K, KEY_ALT_L, KEY_ALT_M, KEY_ALT_N, KEY_ALT_O,
    KEY_ALT_P, KEY_ALT_Q, KEY_ALT_R, KEY_ALT_S, KEY_ALT_T, KEY_ALT_U, KEY_ALT_V, KEY_ALT_W,
    KEY_ALT_X, KEY_ALT_Y, KEY_ALT_Z,
    KEY_ENTER = 0x9D,
    KEY_KP_MINUS = 0x9E,
    KEY_KP_PLUS = 0x9F,
    KEY_LEFT = 0xA0, KEY_RIGHT, KEY_UP, KEY_DOWN,
    KEY_HOME = 0xA4, KEY_END, KEY_PGUP, KEY_PGDN,
    KEY_CTRL_LEFT = 0xA8, KEY_CTRL_RIGHT,
    KEY_CTRL_HOME = 0xAA, KEY_CTRL_END, KEY_CTRL_PGUP, KEY_CTRL_PGDN,
    KEY_INS = 0xAE, KEY_DEL,
    KEY_F1 = 0xB1, KEY_F2, KEY_F3, KEY_F4, KEY_F5, KEY_F6, KEY_F7, KEY_F8, KEY_F9, KEY_F10,
    KEY_SHIFT_F1 = 0xBB, KEY_SHIFT_F2, KEY_SHIFT_F3, KEY_SHIFT_F4, KEY_SHIFT_F5, KEY_SHIFT_F6,
    KEY_SHIFT_F7, KEY_SHIFT_F8, KEY_SHIFT_F9, KEY_SHIFT_F10,
    KEY_CTRL_F1 = 0xC5, KEY_CTRL_F2, KEY_CTRL_F3, KEY_CTRL_F4, KEY_CTRL_F5, KEY_CTRL_F6,
    KEY_CTRL_F7, KEY_CTRL_F8, KEY_CTRL_F9, KEY_CTRL_F10,
    KEY_ALT_F1 = 0xCF, KEY_ALT_F2, KEY_ALT_F3, KEY_ALT_F4, KEY_ALT_F5, KEY_ALT_F6, KEY_ALT_F7,
    KEY_ALT_F8, KEY_ALT_F9, KEY_ALT_F10,
    KEY_KP0 = 0xF0, KEY_KP1, KEY_KP2, KEY_KP3, KEY_KP4, KEY_KP5, KEY_KP6, KEY_KP7, KEY_KP8,
    KEY_KP9,
};
// clang-format on

// The 40 macro keys, F1 to Alt-F10.
constexpr KeyCode KEY_FIRST_MACRO = KEY_F1;
constexpr KeyCode KEY_LAST_MACRO = KEY_ALT_F10;

// A PC key word (scan code << 8 | character) to its KeyCode; 00h for any key
// word the editor does not know.
KeyCode key_code_of(uint16_t word);

// A key word that gives the code (Backspace and Tab for 08h and 09h); 0 for
// the codes no key gives. For test scripts, which are written in KeyCodes.
uint16_t key_word_of(KeyCode code);

// The key-name table: the name of every KeyCode from 80h up ("alt-A",
// "Enter", "^PgUp", "SF1"...), zero-terminated in six bytes; empty below 80h
// and for codes without a key. The arrows are the code page 437 arrow
// characters 1Bh, 1Ah, 18h and 19h.
constexpr int KEY_NAME_SIZE = 6;
const char* key_name(KeyCode code);

// How the Esc key is shown.
constexpr const char* ESC_KEY_TEXT = "<Esc>";
