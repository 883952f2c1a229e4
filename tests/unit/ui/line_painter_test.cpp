// The line painter on stored lines: tabs against the visible columns, control
// pairs cut by the right edge, the eoln symbol, lone line feeds, DEL, and the
// two output paths leaving the same cells.
#include "ui/line_painter.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/screen.h"
#include "platform/unicode.h"
#include "screen_text.h"
#include "settings/setup_values.h"
#include "store/textpos.h"
#include "store_fixture.h"
#include "tab_stops.h"
#include "ui/video.h"
#include "ui/window.h"

namespace {

// Each test loads raw bytes as the stored text and paints them with draw_line_segment. paint()
// reads back the result, the cursor and the cells through the marker that mark_row() laid down
// first.
class LinePainter : public StoreTest {
   protected:
    void SetUp() override {
        StoreTest::SetUp();
        video_init();
        // Starts at 0,0 and is two rows and two columns larger than a 25 by 80 screen, so window
        // position 1,1 is the screen's top left cell. mark_row() and paint() rely on the two
        // matching.
        w = open_window(false, 0, 0, 27, 82, "", "", kClassMainEdit);
    }

    // Row 1 filled with the marker, so that cells never written show.
    static void mark_row() {
        // screen_cell counts from 0, while screen_row_text and window_goto count from 1, so this
        // is their row 1.
        for (int c = 0; c < kScreenCols; ++c) *screen_cell(0, c) = Cell{kScreenMarker, 0x07};
    }

    // Paints the first line of bytes at screen column 1; the cells written,
    // up to the first untouched one.
    std::string paint(const std::string& bytes, int col, int first, int last, int* result,
                      int* cursor_col = nullptr, Encoding enc = Encoding::kPcBytes) {
        // EXPECT rather than ASSERT, because a fatal assertion needs a function that returns void.
        EXPECT_EQ(load(bytes), 1);
        store_state().slots[store_state().current_slot].encoding = static_cast<uint8_t>(enc);
        mark_row();
        TextPos p = cur_pos(kTop);
        window_goto(w, 1, 1);
        *result = draw_line_segment(w, &p, col, first, last);
        int r = 0, c = 0;
        read_cursor(&r, &c);
        if (cursor_col) *cursor_col = c;
        std::string row = screen_row_text(1);
        const std::string marker = utf8_string(kScreenMarker);
        // No marker left means the whole row was written. A row that starts with the marker gives
        // an empty string, as for a line wholly left of the visible columns.
        const size_t at = row.find(marker);
        return at == std::string::npos ? row : row.substr(0, at);
    }

    Window* w = nullptr;
};

// The line's first character stands at column col, and only columns first to last are drawn. With
// stops at 8, 16 and so on, a tab at column 1 covers 1 to 7. If first is 5, three blanks remain,
// then X and the symbol: five cells, which leaves the cursor at 6.
struct PaintCase {
    const char* name;
    std::string bytes;
    int col, first, last;
    std::string cells;  // as UTF-8 glyphs
    // 1 when a line break ended the line, 0 when the text ran out first.
    int result;
    int cursor_col;  // screen column after the last cell
    Encoding enc = Encoding::kPcBytes;
};

constexpr Encoding kUtf8 = Encoding::kUtf8;

TEST_F(LinePainter, DrawsEachKindOfCharacterWithinTheVisibleColumns) {
    use_tab_stops_8_to_80();
    const PaintCase cases[] = {
        {"tab at column 1 fills to the stop", "\tab\r\n", 1, 1, 80, "       ab\u00ab", 1, 11},
        {"tab with first visible 5 takes only 5..7", "\tX\r\n", 1, 5, 80, "   X\u00ab", 1, 6},
        {"^A at the right edge shows only ^", "123456789\x01Z\r\n", 1, 1, 10, "123456789^", 1, 11},
        {"^A whole inside", "\x01Z\r\n", 1, 1, 80, "^AZ\u00ab", 1, 5},
        {"CR LF: one eoln symbol, no LF", "ab\r\nnext\r\n", 1, 1, 80, "ab\u00ab", 1, 4},
        {"lone CR ends the line too", "ab\rnext", 1, 1, 80, "ab\u00ab", 1, 4},
        {"lone LF ends the line too", "a\nb\r\n", 1, 1, 80, "a\u00ab", 1, 3},
        {"LF CR: two lines", "\n\rb", 1, 1, 80, "\u00ab", 1, 2},
        {"last line without a break: no symbol", "abc", 1, 1, 80, "abc", 0, 4},
        {"DEL is ^ and the house glyph",
         "a\x7f"
         "b\r\n",
         1, 1, 80, "a^\u2302b\u00ab", 1, 6},
        {"high bytes are themselves", "\xc4\xb3\r\n", 1, 1, 80, "\u2500\u2502\u00ab", 1, 4},
        {"the same bytes as UTF-8", "\xc4\xb3\r\n", 1, 1, 80, "\u0133\u00ab", 1, 3, kUtf8},
        {"accented letters", "Caf\u00e9\r\n", 1, 1, 80, "Caf\u00e9\u00ab", 1, 6, kUtf8},
        {"a combining accent goes with its letter", "Cafe\u0301!\r\n", 1, 1, 80, "Caf\u00e9!\u00ab",
         1, 7, kUtf8},
        {"a mark with no letter before it", "\u0301a\r\n", 1, 1, 80, "\u25cca\u00ab", 1, 4, kUtf8},
        {"CJK takes two cells each", "\u4e2d\u6587\r\n", 1, 1, 80, "\u4e2d\u6587\u00ab", 1, 6,
         kUtf8},
        {"an emoji takes two cells", "\U0001F600!\r\n", 1, 1, 80, "\U0001F600!\u00ab", 1, 5, kUtf8},
        {"a wide character across the window's edge is a blank", std::string(79, 'x') + "\u4e2d", 1,
         1, 80, std::string(79, 'x'), 0, 81, kUtf8},  // the blank drawn over the marker
        {"a wide character cut by the first visible column", "\u4e2db\r\n", 1, 2, 80, " b\u00ab", 1,
         4, kUtf8},
        {"a byte that is no UTF-8 is one ? cell", "a\xe9\x80z\r\n", 1, 1, 80, "a??z\u00ab", 1, 6,
         kUtf8},
        {"starting column moves the tab stop", "\tX\r\n", 5, 1, 80, "   X\u00ab", 1, 6},
        {"everything left of the window", "abcd\r\n", 1, 10, 20, "", 1, 1},
        {"an empty line shows only the symbol", "\r\nx", 1, 1, 80, "\u00ab", 1, 2},
        {"an empty text draws nothing", "", 1, 1, 80, "", 0, 1},
    };
    for (const PaintCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Neither start value is expected by a case, so an output that is never set fails the
        // checks.
        int result = -1, cursor = 0;
        EXPECT_EQ(paint(c.bytes, c.col, c.first, c.last, &result, &cursor, c.enc), c.cells);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(cursor, c.cursor_col);
    }
}

TEST_F(LinePainter, LeavesThePositionAtTheNextLineOrTheTextEnd) {
    ASSERT_EQ(load("ab\r\ncd\r\nef"), 1);
    TextPos p = cur_pos(kTop);
    window_goto(w, 1, 1);
    EXPECT_EQ(draw_line_segment(w, &p, 1, 1, 80), 1);
    EXPECT_EQ(p.line, 1);
    EXPECT_EQ(p.offset, 0);
    EXPECT_EQ(draw_line_segment(w, &p, 1, 1, 80), 1);
    EXPECT_EQ(draw_line_segment(w, &p, 1, 1, 80), 0);
    EXPECT_TRUE(at_text_end(&p));
    EXPECT_EQ(draw_line_segment(w, &p, 1, 1, 80), 0);
}

TEST_F(LinePainter, UsesTheEolnSettingAndTheWindowAttribute) {
    ::setup().eoln_symbol = '$';
    w->attr_current = 0x1E;
    int result = 0;
    EXPECT_EQ(paint("x\r\n", 1, 1, 80, &result), "x$");
    // The blank after the count is part of the comparison: exactly two cells, x and $, may have
    // the attribute, and a run such as 1E*20 would not match.
    EXPECT_EQ(screen_row_attrs(1).substr(0, 5), "1E*2 ");
}

TEST_F(LinePainter, SnowRemovalLeavesTheSameCellsAndCursor) {
    use_tab_stops_8_to_80();
    // The literal is split because a hex escape takes in every hex digit that follows, and b is
    // one.
    const std::string line =
        "\tA\x01\x7f"
        "b@\nc\r\n";
    std::string cells[2], attrs[2];
    int cursor[2] = {};
    for (int snow = 0; snow < 2; ++snow) {
        ::setup().snow_removal = static_cast<uint16_t>(snow);
        int result = 0;
        cells[snow] = paint(line, 3, 4, 12, &result, &cursor[snow]);
        // Covers the whole row, including the cells past the marker that paint() cuts off.
        attrs[snow] = screen_row_attrs(1);
        EXPECT_EQ(result, 1);
    }
    EXPECT_EQ(cells[0], cells[1]);
    EXPECT_EQ(attrs[0], attrs[1]);
    EXPECT_EQ(cursor[0], cursor[1]);
    // Pins the actual cells, since two equally wrong rows would pass the comparisons above. From
    // column 3 the tab runs to 7, of which 4 to 7 are visible. A is at 8, ^A at 9 and 10, DEL's
    // pair at 11 and 12, so b falls outside.
    EXPECT_EQ(cells[0], "    A^A^\u2302");
}

}  // namespace
