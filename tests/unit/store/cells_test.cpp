// The character-cell rules: one table for what each kind of byte shows and
// where the next character starts, one for the tab stops, and the character
// read from a position in memory and paged out.
#include "store/cells.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/setup_values.h"
#include "store/textpos.h"
#include "store_fixture.h"
#include "store_model.h"
#include "tab_stops.h"

namespace {

struct CellCase {
    const char* name;
    uint8_t c;
    int col;
    CellForm form;
    int cells;
    int next;
    uint8_t first, rest;  // code page 437; rest only where a second cell exists
};

TEST(Cells, EachByteTakesTheCellsOfItsForm) {
    reset_setup();
    use_tab_stops_8_to_80();
    using F = CellForm;
    const CellCase cases[] = {
        {"letter", 'a', 5, F::kGlyph, 1, 6, 'a', 0},
        {"blank", ' ', 1, F::kGlyph, 1, 2, ' ', 0},
        {"markup introducer is a plain glyph", '@', 5, F::kGlyph, 1, 6, '@', 0},
        {"tilde, last below DEL", '~', 3, F::kGlyph, 1, 4, '~', 0},
        {"first high byte", 0x80, 3, F::kGlyph, 1, 4, 0x80, 0},
        {"box drawing", 0xC4, 3, F::kGlyph, 1, 4, 0xC4, 0},
        {"last byte", 0xFF, 3, F::kGlyph, 1, 4, 0xFF, 0},
        {"control code", 0x01, 3, F::kCaretPair, 2, 5, '^', 'A'},
        {"NUL", 0x00, 3, F::kCaretPair, 2, 5, '^', '@'},
        {"Esc", 0x1B, 3, F::kCaretPair, 2, 5, '^', '['},
        {"last control code", 0x1F, 3, F::kCaretPair, 2, 5, '^', '_'},
        {"DEL and the house glyph", 0x7F, 3, F::kCaretPair, 2, 5, '^', 0x7F},
        {"CR: the eoln symbol, then column 1", kCr, 9, F::kLineEnd, 1, 1, 0xAE, 0},
        {"LF ends a line too", kLf, 9, F::kLineEnd, 1, 1, 0xAE, 0},
        {"end-of-text mark: no cell", kEot, 9, F::kHidden, 0, 9, 0, 0},
        {"tab at column 1", kTab, 1, F::kTab, 7, 8, ' ', ' '},
        {"tab just before a stop", kTab, 7, F::kTab, 1, 8, ' ', ' '},
        {"tab on a stop goes to the next", kTab, 8, F::kTab, 8, 16, ' ', ' '},
        {"tab to the last stop", kTab, 79, F::kTab, 1, 80, ' ', ' '},
        {"tab past the last stop", kTab, 80, F::kTab, 1, 81, ' ', ' '},
        {"tab far right", kTab, 40000, F::kTab, 1, 40001, ' ', ' '},
    };
    for (const CellCase& c : cases) {
        SCOPED_TRACE(c.name);
        const CharCells ch = char_cells(c.c, c.col);
        EXPECT_EQ(ch.form, c.form);
        EXPECT_EQ(ch.size, 1);
        EXPECT_EQ(ch.cells, c.cells);
        EXPECT_EQ(ch.next, c.next);
        if (c.cells > 0) {
            EXPECT_EQ(ch.first, cp437_code_point(c.first));
        }
        if (c.cells > 1) {
            EXPECT_EQ(ch.rest, cp437_code_point(c.rest));
        }
        EXPECT_EQ(next_column(c.c, c.col), c.next);
        EXPECT_EQ(fixed_cells(ch), c.form == F::kGlyph);
        // The bytes after it belong to other characters.
        const uint8_t text[] = {c.c, kTab, 'x'};
        const CharCells in_text = char_cells(text, c.col);
        EXPECT_EQ(in_text.size, 1);
        EXPECT_EQ(in_text.next, c.next);
    }
}

TEST(Cells, TheLineEndShowsTheEolnSetting) {
    reset_setup();
    setup().eoln_symbol = '$';
    EXPECT_EQ(char_cells(kCr, 4).first, uint32_t{'$'});
    EXPECT_EQ(char_cells(kLf, 4).first, uint32_t{'$'});
    reset_setup();
}

struct TabCase {
    const char* name;
    std::vector<uint16_t> stops;  // empty: the built-in ones
    int col;
    int stop;  // tab_stop_after: 0 when none is greater
    int next;  // where a tab written at col ends
};

TEST(Cells, ATabEndsAtTheFirstStopGreaterThanItsColumn) {
    const TabCase cases[] = {
        {"built-in, before the first", {}, 0, 9, 9},
        {"built-in, column 1: text after it at column 9", {}, 1, 9, 9},
        {"built-in, just before a stop", {}, 8, 9, 9},
        {"built-in, on a stop", {}, 9, 17, 17},
        {"built-in, the 40th and last", {}, 320, 321, 321},
        {"built-in, past the last", {}, 321, 0, 322},
        {"every 8 from 8", {8, 16, 24}, 1, 8, 8},
        {"out of order: the first greater wins", {30, 10}, 5, 30, 30},
        {"out of order: a smaller stop after it never counts", {30, 10}, 30, 0, 31},
        {"no stops at all", {0}, 1, 0, 2},
        {"the highest stop there can be", {65535}, 65534, 65535, 65535},
    };
    for (const TabCase& c : cases) {
        SCOPED_TRACE(c.name);
        reset_setup();
        if (!c.stops.empty()) {
            for (auto& t : setup().tab_stops) t = 0;
            for (size_t i = 0; i < c.stops.size(); ++i) setup().tab_stops[i] = c.stops[i];
        }
        EXPECT_EQ(tab_stop_after(c.col), c.stop);
        EXPECT_EQ(next_column(kTab, c.col), c.next);
    }
    // A list the file did not end with a 0 is read to its last entry only.
    for (auto& t : setup().tab_stops) t = 500;
    EXPECT_EQ(tab_stop_after(499), 500);
    EXPECT_EQ(tab_stop_after(600), 0);
    EXPECT_EQ(next_column(kTab, 600), 601);
    reset_setup();
}

class CellsAt : public StoreTest {};

// The character a position stands on, in memory and paged out (a 100 KB text
// in a 32 KB text area: Top and Bottom are out).
TEST_F(CellsAt, ReadsTheCharacterWhereverItsBytesAre) {
    const std::string t = "\x01\t" + numbered_lines(1600, 60) + "\x7f";
    ASSERT_EQ(load(t), 1);
    cur_pos(0) = pos_at(1);
    cur_pos(1) = pos_at(static_cast<uint32_t>(t.size()) - 1);
    cur_pos(kCurrent) = pos_at(static_cast<uint32_t>(t.size() / 2));
    ASSERT_TRUE(cur_pos(kTop).paged);
    ASSERT_TRUE(cur_pos(0).paged);
    ASSERT_TRUE(cur_pos(1).paged);
    ASSERT_TRUE(cur_pos(kBottom).paged);
    ASSERT_FALSE(cur_pos(kCurrent).paged);

    EXPECT_EQ(cells_at(cur_pos(kTop), 1).form, CellForm::kCaretPair);
    EXPECT_EQ(cells_at(cur_pos(0), 3).next, 9);
    EXPECT_EQ(cells_at(cur_pos(1), 5).form, CellForm::kCaretPair);
    EXPECT_EQ(cells_at(cur_pos(kBottom), 5).form, CellForm::kHidden);
    const uint8_t c = static_cast<uint8_t>(t[t.size() / 2]);
    EXPECT_EQ(cells_at(cur_pos(kCurrent), 5).next, next_column(c, 5));
    EXPECT_EQ(cells_at(cur_pos(kCurrent), 5).first, char_cells(c, 5).first);
    expect_ok();
}

}  // namespace
