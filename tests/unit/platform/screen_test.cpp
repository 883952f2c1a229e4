// The renderer byte for byte on small frames: cursor moves, SGR changes only,
// the erase rule, scroll replay, a screen another program wrote over and the
// "too small" notice.
#include "platform/screen.h"

#include <gtest/gtest.h>

#include <string>

#include "app/reset.h"

namespace {

const std::string kBegin = "\x1b[?2026h";
const std::string kEnd = "\x1b[?2026l";

std::string frame() {
    std::string out;
    render_frame(out);
    return out;
}

std::string framed(const std::string& body) {
    return kBegin + body + kEnd;
}

void put(int row, int col, const char* text, uint8_t attr) {
    for (; *text; ++text, ++col) *screen_cell(row, col) = Cell{static_cast<uint8_t>(*text), attr};
}

// A shown screen of blanks in 07h with the cursor home, so that each test's
// frame is the difference alone.
class Render : public ::testing::Test {
   protected:
    void SetUp() override {
        reset_all_units();
        screen_set_terminal_size(25, 80);
        frame();
    }
};

}  // namespace

TEST_F(Render, FirstFrameClearsToTheCommonestBlankAndPaintsWhatDiffers) {
    reset_screen();
    screen_set_terminal_size(25, 80);
    for (int r = 1; r < 25; ++r)
        for (int c = 0; c < 80; ++c) *screen_cell(r, c) = Cell{' ', 0x17};
    put(0, 0, "Hi", 0x1E);
    put(3, 2, "x", 0x17);
    // Clear in white on blue; row 1's blanks in 07h go as one erase; row 4
    // holds one character; the cursor home; all inside the brackets.
    EXPECT_EQ(frame(), framed("\x1b[0;37;44m\x1b[2J\x1b[H\x1b[93mHi\x1b[37;40m\x1b[K\n\n\n"
                              "\x1b[44mx\x1b[H\x1b[4 q\x1b[?25h"));
    EXPECT_EQ(frame(), "");  // nothing changed: nothing sent
    // A terminal larger than the grid keeps its default colours: the clear
    // resets the pen and every blank is painted.
    reset_screen();
    screen_set_terminal_size(30, 100);
    put(0, 0, "Hi", 0x1E);
    std::string f = frame();
    std::string start = kBegin + "\x1b[0m\x1b[2J\x1b[H\x1b[93;44m";
    EXPECT_EQ(f.substr(0, start.size()), start);
    EXPECT_NE(f.find("\r\n\x1b[80X"), std::string::npos);
}

TEST_F(Render, SmallFramesGoWithoutBrackets) {
    put(5, 12, "X", 0x07);
    EXPECT_EQ(frame(), "\x1b[6;13HX\x1b[H");
    screen_set_cursor(5, 13);
    EXPECT_EQ(frame(), "\x1b[6;14H");
    // Five jumps: bracketed.
    for (int r = 10; r < 15; ++r) put(r, 40, "y", 0x07);
    EXPECT_EQ(frame(), framed("\x1b[11;41Hy\n\by\n\by\n\by\n\by\x1b[6;14H"));
}

TEST_F(Render, TheCursorsRowGoesLastWhereThatIsShorter) {
    put(5, 9, "a", 0x07);
    put(20, 0, "b", 0x07);
    screen_set_cursor(5, 10);
    // Row 21 first: the "a" then leaves the cursor where it belongs.
    EXPECT_EQ(frame(), "\x1b[21Hb\x1b[6;10Ha");
    // In order where that is shorter: the cursor's row is above the other.
    put(5, 10, "c", 0x07);
    put(6, 0, "d", 0x07);
    screen_set_cursor(6, 1);
    EXPECT_EQ(frame(), "c\r\nd");
}

TEST_F(Render, CursorTakesTheShortestMove) {
    struct Case {
        int from_row, from_col, row, col;
        const char* bytes;
    } cases[] = {
        {5, 10, 6, 10, "\n"},  // down in the same column
        {5, 10, 8, 10, "\n\n\n"},       {5, 10, 11, 10, "\x1b[6B"},
        {5, 10, 4, 10, "\x1bM"},  // up: reverse index
        {5, 10, 2, 10, "\x1b[3A"},      {5, 10, 5, 8, "\b\b"},
        {5, 40, 5, 30, "\x1b[10D"},     {5, 40, 5, 0, "\r"},
        {5, 40, 6, 0, "\r\n"},          {5, 40, 6, 3, "\n\x1b[4G"},
        {5, 40, 20, 60, "\x1b[21;61H"}, {5, 40, 0, 0, "\x1b[H"},
    };
    for (const Case& c : cases) {
        screen_set_cursor(c.from_row, c.from_col);
        frame();
        screen_set_cursor(c.row, c.col);
        EXPECT_EQ(frame(), c.bytes)
            << c.from_row << "," << c.from_col << " to " << c.row << "," << c.col;
    }
}

// A line of text on row 4 and the terminal up to date with it.
void show_line(const char* text) {
    for (int c = 0; c < 80; ++c) *screen_cell(3, c) = Cell{' ', 0x17};
    put(3, 0, text, 0x17);
    frame();
}

TEST_F(Render, ACharacterInsertedOrDeletedShiftsTheRowsTail) {
    const char* line = "the quick brown fox jumps over the lazy dog and keeps running far away";
    show_line(line);
    // Typed at column 10: ICH, the character, and the cursor is already there.
    std::string typed = std::string(line).insert(10, "x");
    put(3, 0, typed.c_str(), 0x17);
    screen_set_cursor(3, 11);
    EXPECT_EQ(frame(), "\x1b[4;11H\x1b[@x");
    // Three typed at once.
    typed.insert(11, "yz!");
    put(3, 0, typed.c_str(), 0x17);
    screen_set_cursor(3, 14);
    EXPECT_EQ(frame(), "\x1b[3@yz!");
    // Deleted under the cursor (Del): DCH alone, the blank shifted in at the
    // edge is the pen's white on blue.
    typed.erase(11, 3);
    show_line(typed.c_str());
    screen_set_cursor(3, 11);
    frame();
    typed.erase(11, 1);
    for (int c = 0; c < 80; ++c) *screen_cell(3, c) = Cell{' ', 0x17};
    put(3, 0, typed.c_str(), 0x17);
    EXPECT_EQ(frame(), "\x1b[P");
    // Before the cursor (Backspace): back one, DCH.
    typed.erase(10, 1);
    for (int c = 0; c < 80; ++c) *screen_cell(3, c) = Cell{' ', 0x17};
    put(3, 0, typed.c_str(), 0x17);
    screen_set_cursor(3, 10);
    EXPECT_EQ(frame(), "\b\x1b[P");
}

TEST_F(Render, ShiftsOnlyWhereTheyPay) {
    // The edge blank is another colour than the pen: DCH then paints it.
    show_line("abcdefghijklmnopqrstuvwxyz0123456789");
    for (int c = 0; c < 80; ++c) *screen_cell(3, c) = Cell{' ', 0x17};
    put(3, 0, "abcdefghijklmnopqrstuvwxyz0123456789", 0x17);
    // A short change near the end is rewritten, not shifted.
    put(3, 34, "9!", 0x17);
    screen_set_cursor(3, 36);
    EXPECT_EQ(frame(), "\x1b[4;35H9!");
    // A terminal wider than the grid would shift its cells out of sight: no ICH.
    reset_screen();
    screen_set_terminal_size(25, 100);
    frame();
    show_line("abcdefghijklmnopqrstuvwxyz0123456789");
    put(3, 0, "Xabcdefghijklmnopqrstuvwxyz0123456789", 0x17);
    screen_set_cursor(3, 1);
    std::string f = frame();
    EXPECT_EQ(f.find("\x1b[@"), std::string::npos);
    EXPECT_NE(f.find("Xabcdefghijklmnopqrstuvwxyz0123456789"), std::string::npos);
}

TEST_F(Render, ShortGapsAreRewrittenLongOnesJumped) {
    put(2, 0, "A", 0x07);
    put(2, 3, "B", 0x07);   // two unchanged blanks between: rewrite them
    put(2, 20, "C", 0x07);  // far: cursor forward
    EXPECT_EQ(frame(), "\n\nA  B\x1b[16CC\x1b[H");
}

// After another program wrote over the screen, only the changed cells go
// out, each itself: no erase, no row shift, no rewritten gap, no scroll, so
// that its output stays visible around them until a full repaint.
TEST_F(Render, OverdrawnScreenGetsTheChangedCellsOnly) {
    const char* line = "the quick brown fox jumps over the lazy dog and keeps running far away";
    show_line(line);
    put(6, 40, "hello", 0x07);
    frame();
    screen_overdrawn();
    // Pen, cursor and its shape are unknown: set in full.
    put(2, 0, "A", 0x07);
    put(2, 3, "B", 0x07);
    EXPECT_EQ(frame(), "\x1b[3H\x1b[0;37;40mA\x1b[2CB\x1b[H\x1b[4 q\x1b[?25h");
    // Cleared cells are written as blanks, not erased to the row's end.
    put(6, 40, "     ", 0x07);
    EXPECT_EQ(frame(), "\x1b[7;41H     \x1b[H");
    // A character typed into a line: no ICH, the moved cells are written.
    std::string typed = std::string(line).insert(10, "x");
    put(3, 0, typed.c_str(), 0x17);
    screen_set_cursor(3, 11);
    std::string f = frame();
    EXPECT_EQ(f.find("\x1b[@"), std::string::npos) << f;
    EXPECT_NE(f.find("xbrown fox"), std::string::npos) << f;
    // A noted scroll is not replayed.
    for (int r = 10; r < 20; ++r) put(r, 0, "row", 0x07);
    screen_note_scroll(0, 24, 1, 0x07);
    f = frame();
    EXPECT_EQ(f.find("\x1b[S"), std::string::npos) << f;
    // A full repaint ends it: the clear, then the usual erases.
    screen_invalidate();
    f = frame();
    EXPECT_NE(f.find("\x1b[2J"), std::string::npos) << f;
    put(6, 40, "hello", 0x07);
    frame();
    put(6, 40, "     ", 0x07);
    EXPECT_EQ(frame(), "\x1b[7;41H\x1b[K\x1b[4;12H");
}

// Before the program runs: everything sent, and the terminal's cursor on the
// grid's even when it is hidden. Without a terminal nothing is written.
TEST_F(Render, HandOverWithoutATerminalWritesNothing) {
    put(1, 1, "x", 0x07);
    screen_set_cursor(7, 0);
    screen_hand_over();
    EXPECT_EQ(screen_state().bytes_written, 0u);
}

TEST(RenderTable, PcColoursMapToAnsiAndTheVgaPalette) {
    struct Case {
        uint8_t attr;
        bool truecolor;
        const char* sgr;
    } cases[] = {
        {0x06, false, "\x1b[0;33;40m"},    // brown is ANSI yellow
        {0x41, false, "\x1b[0;34;41m"},    // blue on red
        {0x7F, false, "\x1b[0;97;47m"},    // white on light grey
        {0x38, false, "\x1b[0;90;46m"},    // dark grey on cyan
        {0xC2, false, "\x1b[0;32;41;5m"},  // blinking green on red
        {0x06, true, "\x1b[0;38;2;170;85;0;48;2;0;0;0m"},
        {0x1F, true, "\x1b[0;38;2;255;255;255;48;2;0;0;170m"},
    };
    for (const Case& c : cases) {
        reset_screen();
        screen_set_terminal_size(25, 80);
        screen_state().truecolor = c.truecolor;
        frame();
        screen_state().term.pen = kPenUnknown;  // the full form is sent
        put(0, 0, "x", c.attr);
        EXPECT_EQ(frame(), std::string(c.sgr) + "x\r") << int(c.attr);
    }
}

TEST_F(Render, TrailingBlanksEraseWithTheirOwnColour) {
    put(3, 0, "Title", 0x1F);
    for (int c = 5; c < 80; ++c) *screen_cell(3, c) = Cell{' ', 0x1F};
    EXPECT_EQ(frame(), "\n\n\n\x1b[97;44mTitle\x1b[K\x1b[H");
    // A wider terminal must not be painted right of the grid: ECH instead.
    reset_screen();
    screen_set_terminal_size(25, 100);
    frame();
    for (int c = 0; c < 80; ++c) *screen_cell(3, c) = Cell{' ', 0x1F};
    EXPECT_EQ(frame(), "\n\n\n\x1b[97;44m\x1b[80X\x1b[H");
}

TEST_F(Render, BlinkingBlanksAreWrittenNotErased) {
    for (int c = 70; c < 80; ++c) *screen_cell(0, c) = Cell{' ', 0x87};
    EXPECT_EQ(frame(), "\x1b[70C\x1b[5m          \r");
}

TEST_F(Render, FullWidthScrollIsReplayedAsAScroll) {
    // Rows 3..24 of text, as a window would hold them.
    for (int r = 2; r < 24; ++r) put(r, 0, ("line " + std::to_string(r)).c_str(), 0x17);
    for (int r = 2; r < 24; ++r)
        for (int c = 7; c < 80; ++c) *screen_cell(r, c) = Cell{' ', 0x17};
    frame();
    // Scroll up by one and paint the new last row.
    for (int r = 2; r < 23; ++r)
        for (int c = 0; c < 80; ++c) *screen_cell(r, c) = *screen_cell(r + 1, c);
    for (int c = 0; c < 80; ++c) *screen_cell(23, c) = Cell{' ', 0x17};
    screen_note_scroll(2, 23, 1, 0x17);
    put(23, 0, "line 24", 0x17);
    EXPECT_EQ(frame(), "\x1b[3;24r\x1b[S\x1b[r\x1b[24Hline 24\x1b[H");
    // Down by two: the same, the other way.
    for (int r = 23; r >= 4; --r)
        for (int c = 0; c < 80; ++c) *screen_cell(r, c) = *screen_cell(r - 2, c);
    for (int r = 2; r < 4; ++r)
        for (int c = 0; c < 80; ++c) *screen_cell(r, c) = Cell{' ', 0x17};
    screen_note_scroll(2, 23, -2, 0x17);
    EXPECT_EQ(frame(), "\x1b[3;24r\x1b[2T\x1b[r\x1b[H");
}

TEST_F(Render, ScrollThatDoesNotPayIsNotReplayed) {
    // The note says rows moved, but the grid was repainted with other text.
    put(10, 0, "new", 0x07);
    screen_note_scroll(0, 24, 1, 0x07);
    EXPECT_EQ(frame(), "\x1b[11Hnew\x1b[H");
}

TEST_F(Render, CursorShapesAndHiding) {
    screen_set_cursor_shape(CursorShape::block);
    EXPECT_EQ(frame(), "\x1b[2 q");
    screen_set_cursor_shape(CursorShape::bar);
    EXPECT_EQ(frame(), "\x1b[6 q");
    screen_set_cursor_shape(CursorShape::hidden);
    EXPECT_EQ(frame(), "\x1b[?25l");
    screen_set_cursor(3, 3);
    EXPECT_EQ(frame(), "");  // a hidden cursor is not moved
    screen_set_cursor_shape(CursorShape::underline);
    EXPECT_EQ(frame(), "\x1b[4;4H\x1b[4 q\x1b[?25h");
    screen_set_cursor(30, 99);  // beyond the grid: shown at its edge
    EXPECT_EQ(frame(), "\x1b[25;80H");
}

TEST_F(Render, TooSmallShowsTheNoticeOnceThenRepaintsAll) {
    screen_set_terminal_size(20, 60);
    std::string f = frame();
    EXPECT_EQ(f, framed("\x1b[0m\x1b[2J\x1b[?25l\x1b[11;22Hterminal too small"));
    EXPECT_EQ(frame(), "");
    screen_set_terminal_size(43, 80);
    f = frame();
    EXPECT_EQ(f.substr(kBegin.size(), 8), "\x1b[0m\x1b[2J");
    // Only a terminal under 80 x 24 is too small; a larger grid shows its
    // top-left part on any other.
    screen_set_size(43, 120);
    const struct {
        int rows, cols;
        bool notice;
    } sizes[] = {{23, 200, true}, {60, 79, true}, {24, 80, false}, {30, 100, false}};
    for (const auto& t : sizes) {
        screen_set_terminal_size(t.rows, t.cols);
        EXPECT_EQ(frame().find("terminal too small") != std::string::npos, t.notice)
            << t.rows << "x" << t.cols;
    }
}
