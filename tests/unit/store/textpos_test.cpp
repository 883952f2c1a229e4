// Position steps over CR LF, lone CR and lone LF, the line steps at both ends
// of a text, comparison and range length across paged text, and the display
// column.
#include "store/textpos.h"

#include <gtest/gtest.h>

#include <vector>

#include "store/check.h"
#include "store/swap.h"
#include "store_fixture.h"
#include "store_model.h"
#include "tab_stops.h"

namespace {

// Adds nothing to StoreTest. The name of its own groups the tests of single steps into one suite.
class Steps : public StoreTest {};

// Every character stop of a text from Top to the mark; prev_char must visit
// them in the reverse order.
TEST_F(Steps, NextAndPrevCharStopOnceOnEveryCharacter) {
    struct Case {
        const char* name;
        std::string text;
        // Byte indexes where a step may land, from 0 up to the size of the text, which is the
        // mark. The LF of a CR LF is left out: in "ab\r\ncd" 2 is followed by 4.
        std::vector<uint32_t> stops;
    };
    const std::vector<Case> cases = {
        {"CR LF is one step", "ab\r\ncd", {0, 1, 2, 4, 5, 6}},
        {"lone CR ends a line", "ab\rcd", {0, 1, 2, 3, 4, 5}},
        {"lone LF ends a line", "a\nb\r\n", {0, 1, 2, 3, 5}},
        {"empty lines", "\r\n\r\n", {0, 2, 4}},
        {"LF at the start ends a line", "\n\r", {0, 1, 2}},
        {"lone CR, CR LF, lone LF", "\r\r\n\n", {0, 1, 3, 4}},
        {"empty text", "", {0}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(load(c.text), 1) << c.name;
        TextPos p = cur_pos(kTop);
        // Position p already stands on stops[0], so the walk begins with 1. For the empty text the
        // loop does not run, and what is left to check is that both steps are refused.
        for (size_t i = 1; i < c.stops.size(); ++i) {
            ASSERT_EQ(next_char(&p), 1) << c.name << " " << i;
            ASSERT_TRUE(designates(p, c.text, c.stops[i])) << c.name << " forward " << i;
        }
        // A refused step returns 0 and must leave p on the mark, because the walk back starts from
        // there.
        EXPECT_EQ(next_char(&p), 0) << c.name;
        EXPECT_TRUE(designates(p, c.text, c.stops.back())) << c.name;
        // Goes from stops[i] to stops[i - 1]: for "ab\r\ncd" the first step is from 6 to 5, and
        // later one goes from 4 to 2 across the CR LF. The unsigned size() - 1 needs a case to
        // have at least one stop.
        for (size_t i = c.stops.size() - 1; i > 0; --i) {
            ASSERT_EQ(prev_char(&p), 1) << c.name << " " << i;
            ASSERT_TRUE(designates(p, c.text, c.stops[i - 1])) << c.name << " back " << i;
        }
        EXPECT_EQ(prev_char(&p), 0) << c.name;
        EXPECT_TRUE(designates(p, c.text, 0)) << c.name;
        expect_ok();
    }
}

TEST_F(Steps, LineStepsStopAtBothEnds) {
    // The lines start at 0, 5 and 9, and the mark is at 14.
    const std::string t = "one\r\ntwo\rthree";
    ASSERT_EQ(load(t), 1);
    TextPos p = pos_at(6);  // inside "two"
    EXPECT_EQ(next_line(&p), 1);
    EXPECT_TRUE(designates(p, t, 9));
    p = pos_at(11);
    EXPECT_EQ(next_line(&p), 0);  // last line: onto the mark
    EXPECT_TRUE(designates(p, t, 14));
    // The mark belongs to the last line, so one line back from 14 is the start of "two" at 5, not
    // the start of "three" at 9.
    EXPECT_EQ(prev_line(&p), 1);
    EXPECT_TRUE(designates(p, t, 5));
    EXPECT_EQ(prev_line(&p), 1);
    EXPECT_TRUE(designates(p, t, 0));
    // The return value tells whether there was a line to go to, not whether p moved: from 2 it is
    // 0, yet p goes to 0.
    p = pos_at(2);
    EXPECT_EQ(prev_line(&p), 0);  // first line: to the start
    EXPECT_TRUE(designates(p, t, 0));
}

TEST_F(Steps, ToLineEndStopsOnTheLineEnd) {
    struct Case {
        const char* name;
        std::string text;
        uint32_t from;
        // The first byte of the line end, or the mark where the line has none.
        uint32_t end;
    };
    const std::vector<Case> cases = {
        {"CR LF: on the CR", "abc\r\nd", 1, 3},
        {"lone CR: on it", "abc\rd", 0, 3},
        {"last line: on the mark", "ab\r\ncd", 4, 6},
        {"empty line", "\r\n\r\n", 2, 2},
        {"lone LF: on it", "a\n\r\nb", 0, 1},
        {"LF of a line by itself", "a\r\n\nb", 3, 3},
        {"already there", "ab\r\n", 2, 2},
        {"empty text", "", 0, 0},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(load(c.text), 1) << c.name;
        TextPos p = pos_at(c.from);
        to_line_end(&p);
        EXPECT_TRUE(designates(p, c.text, c.end)) << c.name;
        to_line_start(&p);
        // The offset counts from the start of the line, so 0 means a line start. As c.from is on
        // the same line, that start cannot lie after it; the two are equal when the case begins at
        // a line start, such as 4 in "ab\r\ncd".
        EXPECT_EQ(p.offset, 0) << c.name;
        EXPECT_LE(index_of(p), static_cast<int64_t>(c.from)) << c.name;
    }
}

TEST_F(Steps, BackPageStopsAtTheStartOfTheText) {
    const std::string t = numbered_lines(30, 10);
    ASSERT_EQ(load(t), 1);
    std::vector<uint32_t> starts = model_line_starts(t);
    TextPos p = pos_at(starts[5] + 3);
    EXPECT_EQ(back_page(20, &p), 0);
    EXPECT_TRUE(designates(p, t, 0));
    p = pos_at(starts[25] + 3);
    EXPECT_EQ(back_page(20, &p), 1);
    EXPECT_TRUE(designates(p, t, starts[5]));
}

TEST_F(Steps, DisplayColumnExpandsTabsAndControls) {
    use_tab_stops_8_to_80();
    struct Case {
        const char* name;
        std::string text;
        uint32_t index;
        // Counted from 1, for the character at index. Eight letters fill columns 1 to 8, so a tab
        // at column 9 carries the next character to 16; after 80 letters no stop is left and the
        // tab takes one column, from 81 to 82.
        int column;
    };
    const std::vector<Case> cases = {
        {"after one tab", "\tx", 1, 8},
        {"tab after three letters", "abc\tx", 4, 8},
        {"tab at column 9", "abcdefgh\tx", 9, 16},
        {"control takes two", "\x01x", 1, 3},
        {"after a lone LF", "a\n\tb", 3, 8},
        {"tab past the last stop", std::string(80, 'x') + "\ty", 81, 82},
        {"second line starts at 1", "ab\r\n\tc", 5, 8},
        {"after a lone CR", "abc\r\tx", 5, 8},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(load(c.text), 1) << c.name;
        EXPECT_EQ(display_column(pos_at(c.index)), c.column) << c.name;
    }
}

// A 100 KB text in a 32 KB text area with Current in the middle: Top and
// the markers near it are paged out before the in-memory text, Bottom and
// the markers near it after it.
class PagedCompare : public StoreTest {};

TEST_F(PagedCompare, OrderAndLengthFollowTheBytesWhereverTheyAre) {
    const std::string t = numbered_lines(1600, 60);
    ASSERT_EQ(load(t), 1);
    // Three places near the start and two near the end, which become the markers 0 to 4.
    const std::vector<uint32_t> marks = {10, 20, 500, static_cast<uint32_t>(t.size()) - 900,
                                         static_cast<uint32_t>(t.size()) - 40};
    for (size_t i = 0; i < marks.size(); ++i) cur_pos(static_cast<int>(i)) = pos_at(marks[i]);
    // Looked up after the markers, so that the middle is the part left in memory. The asserts on
    // paged below confirm this layout before the comparisons rely on it.
    cur_pos(kCurrent) = pos_at(static_cast<uint32_t>(t.size() / 2));
    TextPos local = pos_at(static_cast<uint32_t>(t.size() / 2) + 7);
    cur_pos(5) = local;  // a named and a local position on one byte
    expect_ok();
    ASSERT_TRUE(cur_pos(kTop).paged);
    ASSERT_TRUE(cur_pos(kBottom).paged);
    ASSERT_TRUE(cur_pos(0).paged);
    ASSERT_TRUE(cur_pos(4).paged);
    ASSERT_FALSE(cur_pos(kCurrent).paged);

    // In ascending order of bytes. Position 5 and local share one byte, so equality is also tested
    // between two separate positions and not just between a position and itself.
    std::vector<TextPos> all = {cur_pos(kTop),     cur_pos(0),      cur_pos(1), cur_pos(2),
                                cur_pos(kCurrent), cur_pos(5),      local,      cur_pos(3),
                                cur_pos(4),        cur_pos(kBottom)};
    for (size_t i = 0; i < all.size(); ++i) {
        for (size_t j = 0; j < all.size(); ++j) {
            int64_t a = index_of(all[i]);
            int64_t b = index_of(all[j]);
            EXPECT_EQ(pos_after(all[i], all[j]), a > b ? 1 : 0) << i << " " << j;
            EXPECT_EQ(pos_equal(all[i], all[j]), a == b ? 1 : 0) << i << " " << j;
            // The length is asked for ranges that run forward or are empty; for a pair in the
            // reverse order just the comparisons are checked.
            if (a <= b) {
                EXPECT_EQ(range_length(all[i], all[j]), b - a) << i << " " << j;
            }
        }
    }
    expect_ok();
}

TEST_F(PagedCompare, RangeOfAWholeLineIsItsEntry) {
    const std::string t = "abc\r\ndefg\rh";
    ASSERT_EQ(load(t), 1);
    TextPos a = pos_at(0);
    TextPos b = a;
    ASSERT_EQ(next_line(&b), 1);
    // Five bytes, "abc" with its CR LF: an entry counts the line end too. The second line, "defg"
    // with a lone CR, is also five.
    EXPECT_EQ(range_length(a, b), entry_at(0));
    EXPECT_EQ(range_length(a, a), 0u);
    a = b;
    ASSERT_EQ(next_line(&b), 1);
    EXPECT_EQ(range_length(a, b), entry_at(1));
}

// A local copy of Current walked over the end of the in-memory text and back
// over its start, while the text pages in and out around it.
TEST_F(PagedCompare, ALocalPositionKeepsItsCharacterWhileTextPages) {
    const std::string t = numbered_lines(1600, 60);
    ASSERT_EQ(load(t), 1);
    // A marker near the end, whose paged flag shows whether that part of the text is in memory.
    cur_pos(0) = pos_at(static_cast<uint32_t>(t.size()) - 100);
    TextPos p = cur_pos(kTop);
    make_resident(&p);
    ASSERT_TRUE(cur_pos(0).paged);  // gone out again while the start came in
    uint32_t index = 0;
    // Taken after the start was brought in, so the growth checked later comes from the walk
    // itself.
    uint64_t swapped = store_state().stats.swap_read_bytes;
    std::vector<uint32_t> starts = model_line_starts(t);
    while (next_char(&p)) {
        // The index is worked out from the string alone, apart from p: 2 for a CR LF, 1 for
        // anything else.
        index += t[index] == '\r' && index + 1 < t.size() && t[index + 1] == '\n' ? 2 : 1;
        // A sample is enough for a text this long. A two-byte step may jump over a multiple of 97,
        // and that check is then skipped.
        if (index % 97 == 0) {
            ASSERT_TRUE(designates(p, starts, index));
        }
    }
    EXPECT_EQ(index, t.size());
    EXPECT_GT(store_state().stats.swap_read_bytes, swapped);
    EXPECT_FALSE(cur_pos(0).paged);
    EXPECT_TRUE(cur_pos(kTop).paged);
    expect_ok();
    size_t line = starts.size() - 1;
    while (prev_line(&p)) {
        --line;
        if (line % 11 == 0) {
            ASSERT_TRUE(designates(p, starts, starts[line]));
        }
    }
    EXPECT_EQ(line, 0u);
    EXPECT_TRUE(designates(p, t, 0));
    EXPECT_FALSE(cur_pos(kTop).paged);
    expect_ok();
}

}  // namespace
