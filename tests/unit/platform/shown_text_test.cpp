// Text for the terminal outside the editor's screen: control bytes shown
// escaped, UTF-8 kept, and a text cut only between whole pieces.
#include "platform/shown_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string shown(const std::string& text, size_t size = 256) {
    std::string out(size, '#');
    const size_t n = shown_text(text.c_str(), out.data(), size);
    EXPECT_EQ(out[n], '\0') << testing::PrintToString(text);
    return out.substr(0, n);
}

TEST(ShownText, ControlBytesAndBrokenUtf8AreEscapedTheRestKept) {
    struct Case {
        const char* text;
        const char* shown;
    } cases[] = {
        {"notes.txt", "notes.txt"},
        {"a b\\c~", "a b\\c~"},
        {"t\x1b]2;title\x07", "t\\x1B]2;title\\x07"},
        {"\x1b[2J\r\n\t\x7f", "\\x1B[2J\\x0D\\x0A\\x09\\x7F"},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
        {"\xc2\x9b"
         "2J",
         "\\xC2\\x9B2J"},  // U+009B, the C1 CSI
        {"\x9b"
         "2J \xff \xc3",
         "\\x9B2J \\xFF \\xC3"},                                  // no UTF-8
        {"\xc0\xaf \xed\xa0\x80", "\\xC0\\xAF \\xED\\xA0\\x80"},  // overlong, a surrogate
        {"\xe2\x82", "\\xE2\\x82"},                               // cut short by the end
    };
    for (const Case& c : cases) EXPECT_EQ(shown(c.text), c.shown) << testing::PrintToString(c.text);
}

TEST(ShownText, ATextTooLongIsCutBetweenWholePieces) {
    EXPECT_EQ(shown("ab\x1b", 6), "ab");  // the escape needs 4 of the 5 left
    EXPECT_EQ(shown("ab\x1b", 7), "ab\\x1B");
    EXPECT_EQ(shown("a\xc3\xa9", 3), "a");  // never half a character
    EXPECT_EQ(shown("abc", 1), "");
    char untouched = '#';
    EXPECT_EQ(shown_text("abc", &untouched, 0), 0u);
    EXPECT_EQ(untouched, '#');
}

}  // namespace
