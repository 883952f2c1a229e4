// Key words to KeyCodes and back, and the key-name table.
#include "ui/keycodes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(KeyCodes, MappingEdgeCases) {
    struct Case {
        uint16_t word;
        KeyCode code;
    };
    const Case cases[] = {
        {0x1F13, 0x13},        // Ctrl-S
        {0x0F00, KEY_NONE},    // Shift-Tab
        {0x4700, KEY_HOME},    // keypad 7, Num Lock off
        {0x4737, KEY_KP7},     // keypad 7, Num Lock on
        {0x0837, '7'},         // main 7
        {0x320D, KEY_CTRL_M},  // Ctrl-M is not Enter
        {0x1C0D, KEY_ENTER},
        {0x2308, KEY_BACKSPACE},  // Ctrl-H
        {0x1709, KEY_TAB},        // Ctrl-I
        {0x1000, KEY_ALT_Q},
        {0x3200, KEY_ALT_M},
        {0x2C1A, KEY_CTRL_Z},
        {0x4A2D, KEY_KP_MINUS},
        {0x0C2D, '-'},
        {0x4E2B, KEY_KP_PLUS},
        {0x372A, '*'},  // keypad *: the printable rule
        {0x3920, ' '},
        {0x3B00, KEY_F1},
        {0x4400, KEY_F10},
        {0x5400, KEY_SHIFT_F1},
        {0x5E00, KEY_CTRL_F1},
        {0x6800, KEY_ALT_F1},
        {0x7100, KEY_ALT_F10},
        {0x7300, KEY_CTRL_LEFT},
        {0x8400, KEY_CTRL_PGUP},
        // no KeyCode
        {0x1C0A, KEY_NONE},  // Ctrl-Enter
        {0x0E7F, KEY_NONE},  // Ctrl-Backspace
        {0x532E, KEY_NONE},  // keypad . with Num Lock: printable, but above F1's scan
        {0x8500, KEY_NONE},  // F11
        {0x8600, KEY_NONE},  // F12
        {0x7800, KEY_NONE},  // Alt-1
        {0x1A1B, KEY_NONE},  // Ctrl-[
        {0x2B1C, KEY_NONE},  // Ctrl-backslash
        {0x071E, KEY_NONE},  // Ctrl-6
        {0x0C1F, KEY_NONE},  // Ctrl--
        {0x0082, KEY_NONE},  // é
        {0x00E1, KEY_NONE},  // Alt and the keypad: 225
        {0x0000, KEY_NONE},
        {0xFFFF, KEY_NONE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(key_code_of(c.word), c.code) << std::hex << c.word;
    }
}

// Exactly 124 key words outside the printable rule give a key code.
TEST(KeyCodes, TableHoldsExactly124Words) {
    int table_words = 0;
    for (uint32_t w = 0; w <= 0xFFFF; ++w) {
        const uint8_t ch = w & 0xFF;
        const bool printable_rule = w < 0x3B00 && ch >= 0x20 && ch <= 0x7E;
        if (!printable_rule && key_code_of(static_cast<uint16_t>(w)) != KEY_NONE) ++table_words;
    }
    EXPECT_EQ(table_words, 124);
}

bool has_no_key(int c) {
    return c == 0 || (c >= 0x1C && c <= 0x1F) || c == 0x7F || (c >= 0x9A && c <= 0x9C) ||
           c == 0xB0 || (c >= 0xD9 && c <= 0xEF) || c >= 0xFA;
}

TEST(KeyCodes, WordOfEveryCodeRoundTrips) {
    for (int c = 0; c < 256; ++c) {
        const uint16_t w = key_word_of(static_cast<KeyCode>(c));
        if (has_no_key(c)) {
            EXPECT_EQ(w, 0) << std::hex << c;
        } else {
            EXPECT_EQ(key_code_of(w), c) << std::hex << c << " " << w;
        }
    }
    EXPECT_EQ(key_word_of(KEY_BACKSPACE), 0x0E08);
    EXPECT_EQ(key_word_of(KEY_TAB), 0x0F09);
    EXPECT_EQ(key_word_of(KEY_CTRL_M), 0x320D);
    EXPECT_EQ(key_word_of('a'), 0x1E61);
}

TEST(KeyCodes, KeyNames) {
    struct Case {
        KeyCode code;
        const char* name;
    };
    const Case cases[] = {
        {KEY_ALT_A, "alt-A"},      {KEY_ALT_Z, "alt-Z"},     {KEY_ENTER, "Enter"},
        {KEY_KP_MINUS, "-"},       {KEY_KP_PLUS, "+"},       {KEY_LEFT, "\x1b"},
        {KEY_RIGHT, "\x1a"},       {KEY_UP, "\x18"},         {KEY_DOWN, "\x19"},
        {KEY_HOME, "Home"},        {KEY_PGDN, "PgDn"},       {KEY_CTRL_LEFT, "^\x1b"},
        {KEY_CTRL_RIGHT, "^\x1a"}, {KEY_CTRL_HOME, "^Home"}, {KEY_CTRL_PGDN, "^PgDn"},
        {KEY_INS, "Ins"},          {KEY_DEL, "Del"},         {KEY_F1, "F1"},
        {KEY_F10, "F10"},          {KEY_SHIFT_F1, "SF1"},    {KEY_SHIFT_F10, "SF10"},
        {KEY_CTRL_F1, "CF1"},      {KEY_CTRL_F10, "CF10"},   {KEY_ALT_F1, "AF1"},
        {KEY_ALT_F10, "AF10"},     {KEY_KP0, "0"},           {KEY_KP9, "9"},
    };
    for (const Case& c : cases) EXPECT_STREQ(key_name(c.code), c.name) << std::hex << int(c.code);
    // Names exist exactly for the codes of keys from 80h up, and fit six bytes.
    for (int c = 0; c < 256; ++c) {
        const size_t len = std::strlen(key_name(static_cast<KeyCode>(c)));
        EXPECT_LT(len, static_cast<size_t>(KEY_NAME_SIZE));
        EXPECT_EQ(len > 0, c >= 0x80 && !has_no_key(c)) << std::hex << c;
    }
    EXPECT_STREQ(ESC_KEY_TEXT, "<Esc>");
}

}  // namespace
