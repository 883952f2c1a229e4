// Cursor motion on the headless screen, where the window and the View are
// looked at: the goal column through short and tabbed lines, the one-row
// scrolls at the window edges, paging, sideways and line scrolls, keypad
// counts, Goto with its marker items and Goto Line, and motion through paged
// text. The moves that only take the cursor from one place of a text to
// another (the text boundaries, words, Goto Line 1) are cases in
// tests/scenarios.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "edit_window_fixture.h"
#include "fake_help.h"
#include "platform/memory.h"
#include "store/swap.h"
#include "tab_stops.h"

namespace {

class Motion : public EditWindowTest {
   protected:
    void SetUp() override {
        EditWindowTest::SetUp();
        bells_ = keyboard_bells();
    }
    int bells() { return keyboard_bells() - bells_; }
    // Current at a byte index, the View brought in step as a Goto would.
    void place(uint32_t index) {
        current() = pos_at(index);
        repaint_view(v(), kSelNormal);
        v().goal_col = v().col;
        settle();
    }
    int bells_ = 0;
};

TEST_F(Motion, DownKeepsTheGoalColumnThroughShortAndTabbedLines) {
    use_tab_stops_8_to_80();
    const std::string long_line(40, 'x');
    open(long_line + "\r\n0123456789\r\n" + long_line + "\r\n\tab\r\n" + long_line + "\r\n\r\n" +
         long_line + "\r\n");
    place(29);  // column 30 of line 1
    struct Step {
        KeyCode key;
        int line, col;
    };
    const Step steps[] = {
        {KEY_DOWN, 2, 11},                    // on the short line's CR
        {KEY_DOWN, 3, 30},                    // back to the goal
        {KEY_DOWN, 4, 10},                    // tab then "ab": the CR
        {KEY_DOWN, 5, 30}, {KEY_DOWN, 6, 1},  // an empty line
        {KEY_DOWN, 7, 30}, {KEY_UP, 6, 1},   {KEY_UP, 5, 30},
    };
    for (const Step& s : steps) {
        press(s.key);
        EXPECT_EQ(line(), s.line);
        EXPECT_EQ(v().col, s.col) << "line " << s.line;
        EXPECT_EQ(v().goal_col, 30);
        expect_consistent();
    }
}

TEST_F(Motion, DownFromTheLastRowButOneScrollsOneRow) {
    open(numbered_lines(100));
    press(KEY_DOWN, kHeight - 2);  // to row 21
    EXPECT_EQ(v().row, kHeight - 1);
    EXPECT_EQ(window_top().line, 0);
    std::string frame;
    // Uses up the output of the first paint, so the next frame holds just what the one-row scroll
    // adds. Without it the size limit below would measure the whole window.
    render_frame(frame);  // the terminal is up to date
    press(KEY_DOWN);
    EXPECT_EQ(screen_state().scroll_count, 1);  // one full-width scroll
    frame.clear();
    render_frame(frame);
    EXPECT_LT(frame.size(), 200u) << "a one-row scroll should not repaint the window";
    EXPECT_EQ(v().row, kHeight - 1);
    EXPECT_EQ(line(), kHeight);
    EXPECT_EQ(row(1), std::string("line 2") + kEoln);
    EXPECT_EQ(row(kHeight), std::string("line 23") + kEoln);
    expect_consistent();
    press(KEY_RIGHT, 8);  // over the line end: scrolls too
    EXPECT_EQ(line(), kHeight + 1);
    EXPECT_EQ(row(1), std::string("line 3") + kEoln);
    expect_consistent();
}

TEST_F(Motion, UpFromRowTwoScrollsAndRowOneIsForTheFirstLineOnly) {
    open(numbered_lines(100));
    press(KEY_PGDN);  // line 23 centred on row 12
    press(KEY_UP, 10);
    EXPECT_EQ(v().row, 2);
    EXPECT_EQ(line(), 13);
    press(KEY_UP);
    EXPECT_EQ(v().row, 2);
    EXPECT_EQ(line(), 12);
    EXPECT_EQ(row(1), std::string("line 11") + kEoln);
    expect_consistent();
    press(KEY_UP, 11);
    EXPECT_EQ(v().row, 1);
    EXPECT_EQ(line(), 1);
    expect_consistent();
}

TEST_F(Motion, PagingMovesAWindowOfLinesAndCentres) {
    open(numbered_lines(100));
    press(KEY_PGDN);
    EXPECT_EQ(line(), 1 + kHeight);
    EXPECT_EQ(v().row, 12);
    EXPECT_EQ(row(12), std::string("line 23") + kEoln);
    expect_consistent();
    press(KEY_PGDN, 2);
    EXPECT_EQ(line(), 1 + 3 * kHeight);
    expect_consistent();
    press(KEY_PGDN, 5);  // past the end: the end of the last line
    EXPECT_TRUE(at_text_end(&current()));
    expect_consistent();
    press(KEY_PGUP);
    EXPECT_EQ(line(), 101 - kHeight);
    expect_consistent();
    press(KEY_PGUP, 9);
    EXPECT_EQ(line(), 1);
    EXPECT_EQ(v().row, 1);
    expect_consistent();
}

// A sideways scroll keeps the cursor at least one column inside the edge it is pushed by. With
// first_col at 2 the cursor is moved to column 3, and four more steps give 6 and 7.
TEST_F(Motion, SidewaysScrollsMoveTheViewByOneColumnAndKeepTheCursorInside) {
    std::string longline;
    for (int i = 0; i < 200; ++i) longline += static_cast<char>('a' + i % 26);
    open(longline + "\r\n");
    press(KEY_CTRL_HOME);  // the text moves left one column: the cursor is pushed along
    EXPECT_EQ(v().first_col, 2);
    EXPECT_EQ(v().col, 3);
    EXPECT_EQ(row(1), longline.substr(1, 80));
    expect_consistent();
    press(KEY_CTRL_HOME, 4);
    EXPECT_EQ(v().first_col, 6);
    EXPECT_EQ(v().col, 7);
    expect_consistent();
    // End goes to column 201. Moving the view back by three columns would leave the cursor beyond
    // the right edge, so it is pulled in to stay left of last_col.
    press(KEY_END);  // scrolls far right
    press(KEY_CTRL_END, 3);
    EXPECT_LT(v().col, v().last_col);
    expect_consistent();
    press(KEY_HOME);
    press(KEY_CTRL_END);  // nothing left to show
    EXPECT_EQ(v().first_col, 1);
    expect_consistent();
}

// The cursor keeps its line while that line is between rows 2 and 21, and changes line when a
// scroll would carry it out of that band.
TEST_F(Motion, LineScrollsMoveTheTextAndKeepTheCursorOnItsLine) {
    open(numbered_lines(100));
    press(KEY_DOWN, 5);  // row 6
    press(KEY_CTRL_PGUP);
    EXPECT_EQ(line(), 6);
    EXPECT_EQ(v().row, 5);
    EXPECT_EQ(row(1), std::string("line 2") + kEoln);
    expect_consistent();
    press(KEY_CTRL_PGUP, 4);  // the cursor is pushed down to stay on row 2
    EXPECT_EQ(v().row, 2);
    EXPECT_EQ(line(), 7);
    expect_consistent();
    press(KEY_CTRL_PGDN, 5);
    EXPECT_EQ(window_top().line, 0);
    EXPECT_EQ(line(), 7);
    expect_consistent();
    press(KEY_CTRL_PGDN);  // at the text start: nothing
    EXPECT_EQ(window_top().line, 0);
    expect_consistent();
    press(KEY_PGDN);           // row 12
    press(KEY_CTRL_PGDN, 12);  // the cursor is pulled up to stay above row 22
    EXPECT_LE(v().row, kHeight - 1);
    expect_consistent();
}

TEST_F(Motion, LineScrollUpStopsWithTheLastLineOnTop) {
    open(numbered_lines(3, ""));
    press(KEY_CTRL_PGUP, 5);
    EXPECT_EQ(window_top().line, 2);
    EXPECT_EQ(v().row, 1);
    EXPECT_EQ(row(1), "line 3");
    expect_consistent();
}

TEST_F(Motion, KeypadDigitsGiveARepeatCount) {
    open(numbered_lines(100));
    keys({KEY_KP4, KEY_KP0, KEY_DOWN, '4', KEY_DOWN});
    int count = 0;
    KeyCode k = get_command_key(view_window(v()), 1, 1, &count);
    ASSERT_EQ(k, KEY_DOWN);
    press(k, count);
    EXPECT_EQ(line(), 41);
    expect_consistent();
    k = get_command_key(view_window(v()), 1, 1, &count);
    EXPECT_EQ(k, '4');  // the main keyboard's digit is text
    k = get_command_key(view_window(v()), 1, 1, &count);
    press(k, count);
    EXPECT_EQ(line(), 42);
}

class GotoTest : public Motion {
   protected:
    // The labels inside the menu window's bars, seen by the help stand-in
    // while the menu was open: rows 4 on, a blank after the side frame, then
    // the label.
    static std::vector<std::string> offered() {
        const std::string frame = "\u2551";
        std::vector<std::string> items;
        for (size_t r = 3; r < fake_help().rows.size(); ++r) {
            const std::string& row = fake_help().rows[r];
            const size_t side = row.find(frame);
            if (side == std::string::npos) break;  // past the side frame
            std::string label = row.substr(side + frame.size() + 1, 9);
            while (!label.empty() && label.back() == ' ') label.pop_back();
            items.push_back(label);
        }
        return items;
    }
};

TEST_F(GotoTest, MarkersTwoAndFiveAddTheirItemsBeforeHelp) {
    open(numbered_lines(300));
    cur_pos(1) = pos_at(0);
    to_line_start(&cur_pos(1));
    cur_pos(4) = cur_pos(kTop);
    for (int i = 0; i < 122; ++i) next_line(&cur_pos(4));
    const FakeHelp& help = use_fake_help();
    keys({'H', KEY_ESC});
    press(KEY_ALT_G);
    EXPECT_EQ(help.subject, 'G');
    EXPECT_EQ(offered(), (std::vector<std::string>{"Top", "Bottom", "Line #", "2      1",
                                                   "5    123", "Help"}));
    EXPECT_NE(help.rows[2].find("GOTO"), std::string::npos);
}

TEST_F(GotoTest, ChoicesMoveTheCursorAndCentreTheWindow) {
    open(numbered_lines(300));
    cur_pos(6) = cur_pos(kTop);
    for (int i = 0; i < 199; ++i) next_line(&cur_pos(6));  // marker 7 on line 200
    struct Case {
        const char* name;
        KeyCode key;
        int line, row;
    };
    for (Case c :
         {Case{"Bottom", 'b', 301, 12}, Case{"Top", 't', 1, 1}, Case{"marker 7", '7', 200, 12},
          Case{"Enter takes the default Top", KEY_ENTER, 1, 1},
          Case{"Esc moves nothing", KEY_ESC, 1, 1}}) {
        SCOPED_TRACE(c.name);
        keys({c.key});
        press(KEY_ALT_G);
        EXPECT_EQ(line(), c.line);
        EXPECT_EQ(v().row, c.row);
        EXPECT_EQ(window_pool().top_window, view_window(v()));  // the menu is gone
        expect_consistent();
    }
}

TEST_F(GotoTest, GotoLineCentresTheLineAndTakesAnyNumberOfItsField) {
    open(numbered_lines(300, ""));
    struct Case {
        const char* name;
        std::vector<KeyCode> typed;
        int line, row, bells;
    };
    const Case cases[] = {
        {"line 100 lands on row 12", {'1', '0', '0'}, 100, 12, 0},
        {"line 3 puts the text start on row 1", {'3'}, 3, 3, 0},
        {"past the last line: its end", {'9', '9', '9'}, 300, 12, 0},
        {"any number of the field's five digits: 50000 is the last line",
         {'5', '0', '0', '0', '0'},
         300,
         12,
         0},
        {"0 refused, then 1", {'0', KEY_ENTER, KEY_DEL, '1'}, 1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint16_t> words = script_keys({'L'});
        for (KeyCode k : c.typed) words.push_back(key_word_of(k));
        words.push_back(key_word_of(KEY_ENTER));
        use_key_script(words);
        const int before = bells();
        press(KEY_ALT_G);
        EXPECT_EQ(line(), c.line);
        EXPECT_EQ(v().row, c.row);
        EXPECT_EQ(bells() - before, c.bells);
        EXPECT_EQ(keyboard_script_left(), 0);
        EXPECT_EQ(window_pool().top_window, view_window(v()));
        expect_consistent();
    }
}

// Past the old 32,000: every line of a 60,000-line file is reached.
TEST_F(GotoTest, GotoLineReachesLinesPastThirtyTwoThousand) {
    open(numbered_lines(60000, ""));
    std::vector<uint16_t> words = script_keys({'L'});
    for (KeyCode k : std::vector<KeyCode>{'4', '0', '0', '0', '0', KEY_ENTER})
        words.push_back(key_word_of(k));
    use_key_script(words);
    press(KEY_ALT_G);
    EXPECT_EQ(line(), 40000);
    EXPECT_EQ(keyboard_script_left(), 0);
    expect_consistent();
}

// A file larger than a small memory block: the motions run through paged
// text and the window shows the right lines.
class PagedMotion : public Motion {
   protected:
    // The small block has to be set up before a test opens its text, since it decides how much of
    // that text stays in memory.
    void SetUp() override {
        Motion::SetUp();
        setup(0x700);  // a text area of about 4.5 KB
    }
};

TEST_F(PagedMotion, DownPageDownAndBottomRunThroughPagedText) {
    open(numbered_lines(3000, ""));
    // If the whole text fitted in memory, the moves below would pass without testing any paging.
    ASSERT_TRUE(cur_pos(kBottom).paged) << "the text should not fit";
    press(KEY_DOWN, 30);
    EXPECT_EQ(line(), 31);
    expect_consistent();
    for (int i = 0; i < 40; ++i) press(KEY_PGDN);
    EXPECT_EQ(line(), 31 + 40 * kHeight);
    EXPECT_EQ(row(12), "line " + std::to_string(31 + 40 * kHeight) + kEoln);
    EXPECT_EQ(row(1), "line " + std::to_string(20 + 40 * kHeight) + kEoln);
    expect_consistent();
    keys({'B'});
    press(KEY_ALT_G);
    EXPECT_EQ(line(), 3000);
    EXPECT_EQ(row(12), std::string("line 3000"));
    EXPECT_EQ(row(11), std::string("line 2999") + kEoln);
    EXPECT_EQ(row(13), "");
    expect_consistent();
    keys({'T'});
    press(KEY_ALT_G);
    EXPECT_EQ(line(), 1);
    EXPECT_EQ(row(1), std::string("line 1") + kEoln);
    expect_consistent();
    press(KEY_PGDN, 3);
    press(KEY_UP, 30);
    EXPECT_EQ(line(), 1 + 3 * kHeight - 30);
    expect_consistent();
    expect_ok();
}

// Goto Line in a file of more lines than 16 bits count, nearly all paged:
// the field takes six digits, and a number past the end goes to the end.
TEST_F(PagedMotion, GotoLineReachesAnyLineOfAFileOfManyLines) {
    open(numbered_lines(150000, ""));
    struct Case {
        std::vector<KeyCode> typed;
        int line;
        std::string row12;
    };
    const Case cases[] = {
        {{'1', '2', '3', '4', '5', '6'}, 123456, "line 123456" + std::string(kEoln)},
        {{'4', '0', '0', '0', '1'}, 40001, "line 40001" + std::string(kEoln)},
        {{'9', '9', '9', '9', '9', '9'}, 150000, "line 150000"},
        {{'7'}, 7, "line 7" + std::string(kEoln)},
    };
    for (const Case& c : cases) {
        std::vector<uint16_t> words = script_keys({'L'});
        for (KeyCode k : c.typed) words.push_back(key_word_of(k));
        words.push_back(key_word_of(KEY_ENTER));
        use_key_script(words);
        press(KEY_ALT_G);
        EXPECT_EQ(line(), c.line);
        EXPECT_EQ(row(v().row), c.row12) << c.line;
        expect_consistent();
    }
    expect_ok();
}

// Lines longer than the text held in memory: the plain cursor keys and
// the repaints they make page the line through and never run off the block.
class LongLineMotion : public Motion, public ::testing::WithParamInterface<int> {};

// The parameter is an index into the table of texts, so each shape is a test of its own with a new
// store. The shapes differ in where the long line stands, in CR LF or LF line ends, and in having
// no line end at all.
TEST_P(LongLineMotion, CursorKeysOnALineLongerThanMemory) {
    struct Case {
        uint32_t paragraphs;
        std::string text;
    };
    const Case cases[] = {
        {0x1900, "a\r\n" + std::string(65531, 'x') + "\r\nb\r\nc"},  // a 65,533-byte line
        {0x1000, std::string(30000, 'y') + "\r\nz"},
        {0x1000, std::string(30000, 'y') + "\nz\n"},
        {0x1900, std::string(65534, 'w')},
    };
    const Case& c = cases[GetParam()];
    // The block size belongs to the shape, so it is set before the text is loaded.
    setup(c.paragraphs);
    open(c.text);
    const std::vector<std::vector<KeyCode>> runs = {
        {KEY_CTRL_PGUP},
        {KEY_END, KEY_HOME, KEY_END},
        {KEY_END, KEY_PGDN},
        {KEY_DOWN, KEY_END, KEY_UP},
        {KEY_END, KEY_CTRL_PGUP, KEY_CTRL_PGDN, KEY_PGUP},
        {KEY_END, KEY_LEFT, KEY_CTRL_LEFT, KEY_HOME},
    };
    for (const auto& run : runs) {
        // The window is compared after the whole run, so an error left by an early key can show up
        // in the later ones. Going to Top afterwards gives the next run the same starting line.
        for (KeyCode k : run) press(k);
        expect_consistent();
        keys({'T'});
        press(KEY_ALT_G);
    }
    expect_ok();
}

// These numbers must match the table's indexes: a new shape is not run until its index is added
// here, and an index past the table would read beyond the array.
INSTANTIATE_TEST_SUITE_P(Shapes, LongLineMotion, ::testing::Values(0, 1, 2, 3));

// A count repeats the motion and paints once: the same view and window as
// its single steps give, and a count of 32,767 on a 65,000-byte line.
TEST_F(Motion, ACountPaintsOnceWhatTheSingleStepsPaint) {
    // Line lengths go up by 7 and wrap at 150: 0, 7, 14 up to 147, then 4. The mix makes vertical
    // moves meet lines shorter than the goal column and lines wider than the window.
    std::string text;
    for (int i = 0; i < 80; ++i)
        text += std::string(static_cast<size_t>(i * 7 % 150), 'a' + i % 26) + "\r\n";
    struct Case {
        KeyCode key;
        int n;
        uint32_t start;
    };
    const Case cases[] = {
        {KEY_CTRL_HOME, 30, 5},    {KEY_CTRL_END, 9, 300},    {KEY_CTRL_PGUP, 30, 0},
        {KEY_CTRL_PGDN, 12, 4000}, {KEY_DOWN, 40, 2},         {KEY_UP, 25, 5000},
        {KEY_RIGHT, 900, 10},      {KEY_CTRL_LEFT, 60, 5500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.key));
        open(text);
        place(c.start);
        // Only the last step settles the cursor column, as the counted key settles once at its
        // end. Settling after every step could scroll the view differently and make the comparison
        // unfair.
        for (int i = 0; i < c.n; ++i) press(c.key, 1, i + 1 == c.n);
        // Copies of the view, the address and the rows are needed because the text is opened again
        // below, which changes all three.
        const View single = v();
        const uint32_t single_at = current().addr;
        const std::vector<std::string> shown = rows();
        open(text);
        place(c.start);
        press(c.key, c.n);
        EXPECT_EQ(current().addr, single_at);
        // Compares the bytes of View that come before its window member, since the second open
        // gives the view another window. A field placed after that member would not be covered.
        EXPECT_EQ(std::memcmp(&v(), &single, offsetof(View, window)), 0);
        EXPECT_EQ(rows(), shown);
        expect_consistent();
    }
    setup(0x1900);
    open(std::string(65000, 'x') + "\r\nend");
    // The view starts at column 1, so 32,767 steps put first_col at 32,768 with the cursor one
    // column inside the edge, both past the signed 16-bit range.
    press(KEY_CTRL_HOME, 32767);
    EXPECT_EQ(v().first_col, 32768);
    EXPECT_EQ(v().col, 32769);
    expect_consistent();
}

// Columns past 32,767: the cursor moves to the end of a 40,000-byte line and
// down onto a short one, and the view follows it both ways.
TEST_F(Motion, DisplayColumnsPastSixteenBits) {
    open(std::string(40000, 'x') + "\r\nshort\r\n" + std::string(65533, 'y'));
    press(KEY_END);
    EXPECT_EQ(v().col, 40001);
    EXPECT_GE(v().last_col, 40001);
    EXPECT_EQ(v().last_col - v().first_col + 1, 80);
    expect_consistent();
    // "short" ends in column 6, far left of the view. The view scrolls back just far enough to
    // have the cursor one column inside its left edge, hence first_col 5.
    press(KEY_DOWN);
    EXPECT_EQ(line(), 2);
    EXPECT_EQ(v().col, 6);
    EXPECT_EQ(v().first_col, 5);
    expect_consistent();
    press(KEY_DOWN);  // the goal column is still 40,001
    EXPECT_EQ(v().col, 40001);
    press(KEY_END);
    EXPECT_EQ(v().col, 65534);
    // h_offset is the number of columns scrolled off to the left, so the row shows what is left of
    // the 65,533 characters. No line end symbol follows, because this last line ends with the
    // text.
    EXPECT_EQ(row(3), std::string(static_cast<size_t>(65533 - v().h_offset), 'y'));
    expect_consistent();
    press(KEY_LEFT, 3);
    EXPECT_EQ(v().col, 65531);
    expect_consistent();
}

}  // namespace
