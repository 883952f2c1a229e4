// Character, byte and line steps, comparisons and display columns, in memory
// and across paged-out text.
#include "store/textpos.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/check.h"
#include "store/edit.h"
#include "store/swap.h"
#include "store_fixture.h"

namespace {

// Lines: "ab\r\n" (4), "cd\r" (3), "ef\ngh" + mark (6).
const std::string kText = "ab\r\ncd\ref\ngh";

class Positions : public StoreTest {
   protected:
    void SetUp() override {
        StoreTest::SetUp();
        ASSERT_EQ(load(kText), 1);
    }
    void expect_at(const TextPos& p, int64_t index, uint16_t line, uint16_t offset,
                   const char* what) {
        EXPECT_EQ(index_of(p), index) << what;
        EXPECT_EQ(p.line, line) << what;
        EXPECT_EQ(p.offset, offset) << what;
    }
};

TEST_F(Positions, CharacterStepsTreatCrLfAsOneAndLoneLfAsACharacter) {
    struct Step {
        int64_t from;
        bool forward;
        int result;
        int64_t to;
        uint16_t line, offset;
        const char* what;
    };
    const std::vector<Step> steps = {
        {1, true, 1, 2, 0, 2, "b to the CR of CR LF"},
        {2, true, 1, 4, 1, 0, "CR LF is one step"},
        {4, false, 1, 2, 0, 2, "back from a line start onto CR LF: entry - 2"},
        {7, false, 1, 6, 1, 2, "back onto a lone CR: entry - 1"},
        {8, true, 1, 9, 2, 2, "onto a lone LF"},
        {9, true, 1, 10, 2, 3, "past a lone LF"},
        {10, false, 1, 9, 2, 2, "back onto a lone LF"},
        {12, true, 0, 12, 2, 5, "no step past the end"},
        {0, false, 0, 0, 0, 0, "no step before the start"},
    };
    for (const Step& s : steps) {
        TextPos p = pos_at(static_cast<uint32_t>(s.from));
        int r = s.forward ? next_char(&p) : prev_char(&p);
        EXPECT_EQ(r, s.result) << s.what;
        expect_at(p, s.to, s.line, s.offset, s.what);
    }
}

TEST_F(Positions, LineStepsStopAtTheEnds) {
    TextPos p = pos_at(11);
    EXPECT_EQ(next_line(&p), 0);
    expect_at(p, 12, 2, 5, "next_line on the last line ends on the mark");
    p = pos_at(1);
    EXPECT_EQ(prev_line(&p), 0);
    expect_at(p, 0, 0, 0, "prev_line on line 0 ends at the start");
    p = pos_at(7);
    to_line_end(&p);
    expect_at(p, 12, 2, 5, "to_line_end on the last line");
    p = pos_at(4);
    to_line_end(&p);
    expect_at(p, 6, 1, 2, "to_line_end on a lone CR");
    p = pos_at(1);
    to_line_end(&p);
    expect_at(p, 2, 0, 2, "to_line_end on CR LF stops on the CR");
    p = pos_at(8);
    EXPECT_EQ(prev_line(&p), 1);
    expect_at(p, 4, 1, 0, "prev_line to the line start");
    p = pos_at(5);
    EXPECT_EQ(next_line(&p), 1);
    expect_at(p, 7, 2, 0, "next_line past a lone CR");
}

TEST_F(Positions, BackPageStopsAtTheStart) {
    std::string t;
    for (int i = 0; i < 8; ++i) t += "line\r\n";
    ASSERT_EQ(load(t), 1);
    TextPos p = pos_at(5 * 6 + 2);
    EXPECT_EQ(back_page(20, &p), 0);
    expect_at(p, 0, 0, 0, "back_page of 20 rows from line 5");
    p = pos_at(5 * 6 + 2);
    EXPECT_EQ(back_page(3, &p), 1);
    expect_at(p, 2 * 6, 2, 0, "back_page of 3 rows");
}

TEST_F(Positions, ComparisonsAndLengths) {
    TextPos a = pos_at(2);
    TextPos b = pos_at(2);
    EXPECT_EQ(pos_after(a, a), 0);
    EXPECT_EQ(pos_equal(a, b), 1);
    EXPECT_EQ(pos_after(pos_at(4), a), 1);
    EXPECT_EQ(range_length(a, b), 0u);
    EXPECT_EQ(range_length(pos_at(0), pos_at(4)), 4u);  // a whole line with CR LF: its entry
    TextPos paged = a;
    paged.paged = 1;
    paged.swap_offset = 0;
    EXPECT_EQ(pos_equal(paged, a), 0);
}

TEST_F(Positions, DisplayColumnsFollowTabStopsAndControls) {
    ASSERT_EQ(load("\tx\x01y\r\n"), 1);
    EXPECT_EQ(display_column(pos_at(0)), 1);
    EXPECT_EQ(display_column(pos_at(1)), 8);
    EXPECT_EQ(display_column(pos_at(2)), 9);
    EXPECT_EQ(display_column(pos_at(3)), 11);  // ^A takes two columns
    EXPECT_EQ(next_tab_stop(80), 81);
    EXPECT_EQ(next_column(127, 5), 7);
}

// A file five times the text area, walked by a local position one character
// at a time to the end and back: every step pages as needed, and the
// position keeps designating the right byte with the right line and offset.
TEST_F(Positions, LocalPositionWalksAFileBiggerThanMemory) {
    setup(0x800);
    std::string t;
    for (int i = 0; t.size() < 50000; ++i) {
        t += "line " + std::to_string(i) + " of the walk" +
             (i % 3   ? "\r\n"
              : i % 5 ? "\r"
                      : "\n\t");
    }
    ASSERT_EQ(load(t), 1);
    ASSERT_TRUE(cur_pos(kBottom).paged);
    TextPos p = cur_pos(kTop);
    int64_t i = 0;
    uint32_t line = 0, offset = 0;
    auto expect_here = [&]() {
        ASSERT_EQ(index_of(p), i);
        ASSERT_EQ(pos_byte(p),
                  static_cast<uint8_t>(i < static_cast<int64_t>(t.size()) ? t[i] : 26));
        ASSERT_EQ(p.line, line);
        ASSERT_EQ(p.offset, offset);
    };
    std::vector<int64_t> starts;
    while (next_char(&p)) {
        int64_t j = i + 1;
        if (t[i] == '\r' && j < static_cast<int64_t>(t.size()) && t[j] == '\n') ++j;
        offset += static_cast<uint32_t>(j - i);
        if (t[i] == '\r') {
            starts.push_back(i);
            ++line;
            offset = 0;
        }
        i = j;
        expect_here();
    }
    EXPECT_EQ(i, static_cast<int64_t>(t.size()));
    EXPECT_EQ(cur_pos(kBottom).paged, 0);
    EXPECT_TRUE(cur_pos(kTop).paged);
    expect_ok();
    // And back to the start by lines.
    uint32_t lines_back = 0;
    while (prev_line(&p)) ++lines_back;
    EXPECT_EQ(lines_back, line);
    EXPECT_EQ(index_of(p), 0);
    EXPECT_EQ(cur_pos(kTop).paged, 0);
    expect_ok();
}

// Markers in a piece that comes in become in-memory positions again.
TEST_F(Positions, MarkersInAPieceThatComesInAreInMemory) {
    setup(0x800);
    std::string t(30000, 'x');
    for (size_t k = 50; k < t.size(); k += 97) t[k] = '\r';
    ASSERT_EQ(load(t), 1);
    TextPos m = pos_at(25000);  // walking there pages the beginning out
    cur_pos(0) = m;
    TextPos& cur = cur_pos(kCurrent);
    cur = cur_pos(kTop);
    make_current_resident();
    ASSERT_TRUE(cur_pos(0).paged);
    while (cur_pos(0).paged) ASSERT_TRUE(next_line(&cur));
    EXPECT_EQ(index_of(cur_pos(0)), 25000);
    EXPECT_EQ(pos_byte(cur_pos(0)), static_cast<uint8_t>(t[25000]));
    expect_ok();
}

}  // namespace
