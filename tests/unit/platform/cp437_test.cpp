// The code page 437 glyph table: known glyphs, the upper half against iconv,
// and no two codes sharing a glyph.
#include "platform/cp437.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include "platform/unicode.h"

TEST(Cp437, KnownGlyphs) {
    struct Case {
        uint8_t ch;
        uint32_t cp;
        const char* utf8;
    } cases[] = {
        {0x00, 0x0020, " "}, {0x01, 0x263A, "☺"}, {0x02, 0x263B, "☻"}, {0x03, 0x2665, "♥"},
        {0x0A, 0x25D9, "◙"}, {0x1A, 0x2192, "→"}, {0x1F, 0x25BC, "▼"}, {0x20, 0x0020, " "},
        {0x41, 0x0041, "A"}, {0x7E, 0x007E, "~"}, {0x7F, 0x2302, "⌂"}, {0x80, 0x00C7, "Ç"},
        {0xAE, 0x00AB, "«"}, {0xB0, 0x2591, "░"}, {0xC9, 0x2554, "╔"}, {0xCD, 0x2550, "═"},
        {0xDB, 0x2588, "█"}, {0xE1, 0x00DF, "ß"}, {0xFE, 0x25A0, "■"}, {0xFF, 0x00A0, "\u00a0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cp437_code_point(c.ch), c.cp) << int(c.ch);
        EXPECT_STREQ(cp437_utf8(c.ch), c.utf8) << int(c.ch);
        EXPECT_EQ(utf8_string(c.cp), c.utf8) << int(c.ch);  // as the writer sends it
    }
}

TEST(Cp437, UpperHalfAgreesWithIconvAndEveryGlyphIsDistinct) {
    iconv_t cd = iconv_open("UTF-8", "CP437");
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
    for (int ch = 0x80; ch <= 0xFF; ++ch) {
        char in[1] = {static_cast<char>(ch)};
        char out[8] = {};
        char* ip = in;
        char* op = out;
        size_t il = 1, ol = sizeof out - 1;
        ASSERT_NE(iconv(cd, &ip, &il, &op, &ol), static_cast<size_t>(-1));
        EXPECT_STREQ(cp437_utf8(static_cast<uint8_t>(ch)), out) << ch;
    }
    iconv_close(cd);
    // Round trip: no two codes share a glyph, except 00h and 20h (both blank).
    for (int a = 1; a < 256; ++a) {
        for (int b = a + 1; b < 256; ++b) {
            if (a == 0x20 || b == 0x20) continue;
            EXPECT_NE(cp437_code_point(a), cp437_code_point(b)) << a << " " << b;
        }
    }
}

// Every glyph takes one cell, so that PC text keeps its columns.
TEST(Cp437, EveryGlyphTakesOneCell) {
    for (int b = 0; b < 256; ++b) {
        EXPECT_EQ(char_kind(cp437_code_point(static_cast<uint8_t>(b))), CharKind::kNarrow) << b;
    }
}
