// UTF-8 files on a real terminal: accented letters, CJK and emoji in their
// cells, a wide character at the window's right edge, a combining accent,
// the cursor stepping over them, and sideways scrolling through wide
// characters. Read back cell by cell from libvterm.
#include <gtest/gtest.h>

#include <string>

#include "settings/setup_values.h"
#include "vterm_session.h"

namespace {

using namespace e2e;

constexpr int kFirstRow = 4;  // the edit window's first text row

// The character, its width, of one screen cell.
::testing::AssertionResult shows(const VtermSession& s, int row, int col, const char* text,
                                 int width = 1) {
    const Cell c = cell(s, row, col);
    if (c.text == text && c.width == width) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "row " << row << ", col " << col << ": \"" << c.text << "\" width " << c.width << "\n"
           << dump(s);
}

TEST(Utf8Screen, EachCharacterInItsCells) {
    TempDir dir;
    write_settings(dir.path, setup_defaults());
    write_file(dir.path + "/u.txt", "Caf\u00e9\n\u4e2d\u6587\u5b57\n\U0001F600 ok\n" +
                                        std::string(79, 'x') + "\u4e2d\ncafe\u0301!\n");
    VtermSession s;
    ASSERT_TRUE(start(s, {TOQ_BINARY, "u.txt"}, toq_env(dir), 25, 80, dir.path));
    ASSERT_TRUE(wait_for_text(s, "Caf\u00e9\u00ab")) << dump(s);

    EXPECT_TRUE(shows(s, kFirstRow, 4, "\u00e9"));
    EXPECT_TRUE(shows(s, kFirstRow, 5, "\u00ab"));
    EXPECT_TRUE(shows(s, kFirstRow + 1, 1, "\u4e2d", 2));
    EXPECT_TRUE(shows(s, kFirstRow + 1, 2, "", 0));  // its right half
    EXPECT_TRUE(shows(s, kFirstRow + 1, 3, "\u6587", 2));
    EXPECT_TRUE(shows(s, kFirstRow + 1, 5, "\u5b57", 2));
    EXPECT_TRUE(shows(s, kFirstRow + 1, 7, "\u00ab"));
    EXPECT_TRUE(shows(s, kFirstRow + 2, 1, "\U0001F600", 2));
    EXPECT_TRUE(shows(s, kFirstRow + 2, 4, "o"));
    // Columns 80 and 81 would hold it: the window shows a blank.
    EXPECT_TRUE(shows(s, kFirstRow + 3, 79, "x"));
    EXPECT_TRUE(shows(s, kFirstRow + 3, 80, " "));
    // The accent composed with its letter in one cell.
    EXPECT_TRUE(shows(s, kFirstRow + 4, 4, "\u00e9"));
    EXPECT_TRUE(shows(s, kFirstRow + 4, 5, "!"));

    // Down to the CJK line, End: the cursor after three wide characters.
    send(s, "\x1b[B\x1b[F");
    ASSERT_TRUE(wait_for_text(s, "Line:     2  Col:    7")) << dump(s);
    EXPECT_EQ(cursor(s), (Pos{kFirstRow + 1, 7}));
    send(s, "\x1b[D");
    ASSERT_TRUE(wait_for_text(s, "Col:    5")) << dump(s);
    EXPECT_EQ(cursor(s), (Pos{kFirstRow + 1, 5}));
    // Down three times keeps the goal column 5: on "!" of "café!", whose é
    // is two characters' bytes.
    send(s, "\x1b[B\x1b[B\x1b[B");
    ASSERT_TRUE(wait_for_text(s, "Line:     5  Col:    5")) << dump(s);
}

TEST(Utf8Screen, SidewaysThroughALineOfWideCharacters) {
    TempDir dir;
    write_settings(dir.path, setup_defaults());
    std::string line;
    for (int i = 0; i < 60; ++i) line += i % 2 ? "\u6587" : "\u4e2d";  // 120 columns
    write_file(dir.path + "/w.txt", line + "\nnext\n");
    VtermSession s;
    ASSERT_TRUE(start(s, {TOQ_BINARY, "w.txt"}, toq_env(dir), 25, 80, dir.path));
    ASSERT_TRUE(wait_for_text(s, "next\u00ab")) << dump(s);

    // End: the cursor at column 121 scrolls the view to columns 43..122.
    send(s, "\x1b[F");
    ASSERT_TRUE(wait_for_text(s, "Col:  121")) << dump(s);
    EXPECT_TRUE(shows(s, kFirstRow, 1, "\u6587", 2));  // text column 43, the 22nd character
    EXPECT_TRUE(shows(s, kFirstRow, 79, "\u00ab"));
    EXPECT_EQ(cursor(s), (Pos{kFirstRow, 79}));

    // ctrl-End: one column back, so that the window's left edge cuts the
    // 21st character: a blank there, the next one whole.
    send(s, "\x1b[1;5F");
    ASSERT_TRUE(wait_until(s, [&] { return cell(s, kFirstRow, 80).text == "\u00ab"; })) << dump(s);
    EXPECT_TRUE(shows(s, kFirstRow, 1, " "));
    EXPECT_TRUE(shows(s, kFirstRow, 2, "\u6587", 2));

    // Left all the way back: every step a whole character, the view back at 1.
    for (int i = 0; i < 60; ++i) send(s, "\x1b[D");
    ASSERT_TRUE(wait_for_text(s, "Col:    1")) << dump(s);
    EXPECT_TRUE(shows(s, kFirstRow, 1, "\u4e2d", 2));
    EXPECT_TRUE(shows(s, kFirstRow, 79, "\u6587", 2));
    EXPECT_TRUE(shows(s, kFirstRow, 80, "", 0));  // 40 characters fill the 80 columns
}

}  // namespace
