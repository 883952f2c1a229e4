// Video operations on the headless grid: scroll kinds, cursor kinds, both
// output paths, and the save stack (pairing, clamping, overflow, bounds).
#include "ui/video.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/screen.h"
#include "screen_text.h"
#include "settings/setup_values.h"

namespace {

// Rows 1..5 carry "ABCDE", "FGHIJ", ... in columns 1..5 (attribute 07h).
void letters() {
    // The clear replaces the markers with blanks, which row texts drop at the end, so the expected
    // rows can be as short as "ABCDE".
    screen_reset_marked();
    clear_block(0x07, 1, 1, 25, 80);
    for (int r = 0; r < 5; ++r) {
        move_cursor(r + 1, 1);
        std::string row;
        // Letters run on from row to row: r = 2, c = 3 gives 'A' + 13, which is N.
        for (int c = 0; c < 5; ++c) row.push_back(static_cast<char>('A' + r * 5 + c));
        put_text(row.c_str(), 0x07);
    }
}

// The glyph takes several bytes in UTF-8, so it is appended as a string; std::string(n, ch) can
// only repeat one byte.
std::string marks(int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += "░";
    return out;
}

std::vector<std::string> top_rows(int n) {
    std::vector<std::string> rows = screen_rows_text();
    rows.resize(n);
    return rows;
}

}  // namespace

TEST(Video, ScrollKinds) {
    struct Case {
        int kind, count;
        std::vector<std::string> rows;
    } cases[] = {
        {0, 2, {"ABCDE", "FIJ", "KNO", "PST", "UVWXY"}},  // rows 2..4, columns 2..5, left by 2
        {1, 1, {"ABCDE", "F GHI", "K LMN", "P QRS", "UVWXY"}},
        {2, 1, {"ABCDE", "FLMNO", "KQRST", "P", "UVWXY"}},
        {3, 2, {"ABCDE", "F", "K", "PGHIJ", "UVWXY"}},
        {2, 3, {"ABCDE", "F", "K", "P", "UVWXY"}},              // the whole height: all blank
        {0, 9, {"ABCDE", "F", "K", "P", "UVWXY"}},              // more than the width
        {4, 1, {"ABCDE", "FGHIJ", "KLMNO", "PQRST", "UVWXY"}},  // no such kind
        {2, 0, {"ABCDE", "FGHIJ", "KLMNO", "PQRST", "UVWXY"}},  // nothing to move
    };
    for (const Case& c : cases) {
        letters();
        scroll_block(0x07, c.kind, 2, 2, 4, 5, c.count);
        EXPECT_EQ(top_rows(5), c.rows) << "kind " << c.kind << " count " << c.count;
    }
    letters();
    scroll_block(0x07, 2, 4, 2, 2, 5, 1);  // bottom above top: nothing
    EXPECT_EQ(top_rows(2), (std::vector<std::string>{"ABCDE", "FGHIJ"}));
}

TEST(Video, ScrollBlanksWithTheAttributeAndNotesFullWidthRows) {
    letters();
    reset_screen();  // a shown terminal, so that scrolls are recorded
    screen_set_terminal_size(25, 80);
    std::string out;
    // Only the side effect counts here: the terminal now has a frame to scroll. The bytes in out
    // are not looked at.
    render_frame(out);
    scroll_block(0x1F, 2, 3, 1, 24, 80, 1);
    EXPECT_EQ(screen_row_attrs(24), "1F*80");
    ASSERT_EQ(screen_state().scroll_count, 1);
    // Recorded rows count from 0, so the block of rows 3 to 24 is noted as 2 to 23.
    EXPECT_EQ(screen_state().scrolls[0].top, 2);
    EXPECT_EQ(screen_state().scrolls[0].bottom, 23);
    EXPECT_EQ(screen_state().scrolls[0].count, 1);
    scroll_block(0x1F, 3, 3, 1, 24, 79, 1);  // not the full width
    scroll_block(0x1F, 0, 3, 1, 24, 80, 1);  // sideways
    EXPECT_EQ(screen_state().scroll_count, 1);
}

TEST(Video, CursorKindsFollowTheScanLines) {
    struct Case {
        bool mono;
        int kind;
        int top, bottom;
        CursorShape shape;
    } cases[] = {
        {false, 0, 6, 7, CursorShape::underline},  {false, 1, 0, 7, CursorShape::block},
        {false, 2, 3, 7, CursorShape::bar},        {false, 3, 0x20, 7, CursorShape::hidden},
        {true, 0, 12, 13, CursorShape::underline}, {true, 1, 0, 13, CursorShape::block},
        {true, 2, 6, 13, CursorShape::bar},        {true, 3, 0x20, 13, CursorShape::hidden},
    };
    for (const Case& c : cases) {
        reset_video();
        reset_setup();
        video_state().mono_adapter = c.mono;
        video_init();
        EXPECT_EQ(setup().monitor_type, c.mono ? 1 : 0);
        set_cursor_kind(c.kind);
        EXPECT_EQ(video_state().cursor_top, c.top) << c.mono << c.kind;
        EXPECT_EQ(video_state().cursor_bottom, c.bottom);
        EXPECT_EQ(screen_state().shape, c.shape) << c.mono << c.kind;
        set_cursor_kind(7);  // another kind keeps the scan lines
        EXPECT_EQ(video_state().cursor_top, c.top);
        EXPECT_EQ(screen_state().shape, c.shape);
    }
}

// The screen takes the terminal's size; "ega 43 line" changes nothing.
TEST(Video, InitTakesTheTerminalsSize) {
    reset_video();
    reset_setup();
    reset_size_rule();
    setup().cursor_type = 1;
    setup().ega_43 = 1;
    video_init();
    EXPECT_STREQ(video_state().esc_key_name, "<Esc>");
    EXPECT_EQ(screen_state().shape, CursorShape::block);  // "cursor type" applied
    EXPECT_EQ(video_state().screen_rows, 25);
    EXPECT_FALSE(screen_size_stale());
    set_stand_in_terminal(43, 80);
    EXPECT_TRUE(screen_size_stale());
    video_init();
    EXPECT_EQ(video_state().screen_rows, 43);
    EXPECT_EQ(screen_rows(), 43);
    move_cursor(43, 80);
    put_text("Z", 0x4F);
    EXPECT_EQ(screen_row_text(43), std::string(79, ' ') + "Z");
    set_stand_in_terminal(20, 80);  // too small: nothing to follow
    EXPECT_FALSE(screen_size_stale());
    reset_setup();
    reset_size_rule();
}

// A test's marker survives the mode set of start-up, so that every cell
// the program never painted still shows it; a change of size fills with it.
TEST(Video, ModeSetKeepsTheUnpaintedMarker) {
    screen_reset_marked();
    video_init();
    EXPECT_EQ(screen_rows_text(), std::vector<std::string>(25, marks(80)));
    set_screen_size(GridSize{43, 80});
    EXPECT_EQ(screen_rows_text(), std::vector<std::string>(43, marks(80)));
    reset_screen();
    set_screen_size(GridSize{25, 80});
    EXPECT_EQ(screen_rows_text(), std::vector<std::string>(25, ""));
}

TEST(Video, ShutdownLeavesABlankGreyScreen) {
    screen_reset_marked(43);
    set_cursor_kind(3);
    move_cursor(10, 10);
    video_shutdown();
    EXPECT_EQ(screen_rows(), 43);
    EXPECT_EQ(screen_state().shape, CursorShape::underline);
    int row, col;
    read_cursor(&row, &col);
    EXPECT_EQ(row, 1);
    EXPECT_EQ(col, 1);
    for (int r = 1; r <= 43; ++r) {
        EXPECT_EQ(screen_row_text(r), "");
        EXPECT_EQ(screen_row_attrs(r), "07*80");
    }
    screen_reset_marked();
}

TEST(Video, MoveCursorIgnoresZero) {
    screen_reset_marked();
    move_cursor(5, 6);
    // Rows and columns count from 1, and a zero in either one drops the whole move. Negative
    // values are not dropped: the output path test below ends with its cursor in row -2.
    move_cursor(0, 9);
    move_cursor(9, 0);
    int row, col;
    read_cursor(&row, &col);
    EXPECT_EQ(row, 5);
    EXPECT_EQ(col, 6);
}

TEST(Video, BothOutputPathsLeaveTheSameCellsAndCursor) {
    struct Step {
        int row, col;
        const char* text;
    } steps[] = {
        {1, 1, "Hello"}, {25, 76, "edge!!!"}, {3, 0, "ignored row"}, {30, 5, "off"}, {-2, 3, "x"}};
    std::vector<std::string> rows[2];
    std::vector<std::string> attrs[2];
    int cursor[2][2];
    for (int snow = 0; snow < 2; ++snow) {
        screen_reset_marked();
        setup().snow_removal = static_cast<uint16_t>(snow);
        for (const Step& s : steps) {
            move_cursor(s.row, s.col);
            put_text(s.text, 0x1E);
            put_char_attr(0xDB, 0x4F);
        }
        rows[snow] = screen_rows_text();
        for (int r = 1; r <= 25; ++r) attrs[snow].push_back(screen_row_attrs(r));
        read_cursor(&cursor[snow][0], &cursor[snow][1]);
    }
    reset_setup();
    EXPECT_EQ(rows[0], rows[1]);
    EXPECT_EQ(attrs[0], attrs[1]);
    EXPECT_EQ(cursor[0][0], cursor[1][0]);
    EXPECT_EQ(cursor[0][1], cursor[1][1]);
    EXPECT_EQ(rows[0][0], "Hello█" + marks(74));
    EXPECT_EQ(rows[0][24], marks(75) + "edge!");  // nothing beyond column 80
    EXPECT_EQ(cursor[0][0], -2);                  // the last step's row stands outside the grid
}

TEST(Video, SaveAndRestorePairUp) {
    letters();
    save_block(1, 1, 3, 3);
    clear_block(0x70, 1, 1, 3, 3);
    // save_block takes a height and a width, while restore_block takes the bottom row and right
    // column. This saves rows 2 to 3 and columns 2 to 3, which the restore below names as 2, 2, 3,
    // 3.
    save_block(2, 2, 2, 2);
    clear_block(0x1F, 2, 2, 2, 2);
    restore_block(2, 2, 3, 3);
    // The inner pop brings back the 70h cells of the first clear, not the original letters; those
    // are still on the stack.
    EXPECT_EQ(screen_row_attrs(2), "70*3 07*77");
    restore_block(1, 1, 3, 3);
    EXPECT_EQ(top_rows(3), (std::vector<std::string>{"ABCDE", "FGHIJ", "KLMNO"}));
    EXPECT_EQ(screen_row_attrs(1), "07*80");
    EXPECT_EQ(video_state().save_pos, 0);
    restore_block(1, 1, 3, 3);  // nothing left to pop: nothing changes
    EXPECT_EQ(top_rows(1), (std::vector<std::string>{"ABCDE"}));
}

TEST(Video, RestoreTouchesOnlyRowsOnTheScreen) {
    letters();
    // A window from row 0 to beyond the last row, as the callers may name it.
    save_block(0, 1, 27, 2);
    // Spoils the two saved columns in every row, so that rows the restore missed would show 70h.
    clear_block(0x70, 1, 1, 25, 2);
    restore_block(0, 1, 26, 2);
    EXPECT_EQ(top_rows(5), (std::vector<std::string>{"ABCDE", "FGHIJ", "KLMNO", "PQRST", "UVWXY"}));
    EXPECT_EQ(screen_row_attrs(25), "07*80");
    EXPECT_EQ(video_state().save_pos, 0);
}

TEST(Video, RestoreAfterADifferentPushNeverReadsBelowIt) {
    letters();
    save_block(1, 1, 1, 5);     // 5 cells
    save_block(2, 1, 1, 2);     // 2 cells
    restore_block(1, 1, 1, 5);  // names 5 cells: only the 2 of its push come back
    EXPECT_EQ(video_state().save_pos, 10);
    EXPECT_EQ(top_rows(1), (std::vector<std::string>{"ABCFG"}));
    restore_block(1, 1, 1, 5);
    EXPECT_EQ(top_rows(1), (std::vector<std::string>{"ABCDE"}));
}

// The stack holds two screens of the largest grid; a push past them is
// refused (ASan watches its ends).
TEST(Video, AnOverflowingPushIsRefusedAndSoIsItsPop) {
    screen_reset_marked(kMaxGridRows, kMaxGridCols);
    clear_block(0x07, 1, 1, kMaxGridRows, kMaxGridCols);
    move_cursor(1, 1);
    put_text("keep", 0x07);
    save_block(1, 1, kMaxGridRows, kMaxGridCols);
    save_block(1, 1, kMaxGridRows, kMaxGridCols);  // the stack is full
    save_block(1, 1, 1, 1);                        // one more cell: refused
    EXPECT_EQ(video_state().refused_pushes, 1);
    EXPECT_EQ(video_state().save_pos, kSaveStackBytes);
    clear_block(0x70, 1, 1, kMaxGridRows, kMaxGridCols);
    restore_block(1, 1, 1, 1);  // the refused one: nothing comes back
    EXPECT_EQ(screen_row_attrs(1), "70*400");
    restore_block(1, 1, kMaxGridRows, kMaxGridCols);
    restore_block(1, 1, kMaxGridRows, kMaxGridCols);
    EXPECT_EQ(screen_row_text(1), "keep");
    EXPECT_EQ(screen_row_attrs(kMaxGridRows), "07*400");
    EXPECT_EQ(video_state().save_pos, 0);
    screen_reset_marked();
}

TEST(Video, WildRectanglesStayInsideTheGrid) {
    screen_reset_marked();
    clear_block(0x1F, -5, -5, 100, 200);
    EXPECT_EQ(screen_row_attrs(25), "1F*80");
    scroll_block(0x2E, 2, -10, -10, 500, 500, 3);
    scroll_block(0x2E, 1, 24, 70, 30, 90, 100);
    save_block(-3, 70, 40, 40);
    // Saving names columns 70 to 109 and restoring 70 to 200, yet both are cut to the grid in the
    // same way, so push and pop have equal size and save_pos returns to 0.
    restore_block(-3, 70, 40, 200);
    move_cursor(25, 79);
    put_text("long text past the edge", 0x07);
    // The row holds single-byte characters here, so byte 78 is column 79, and just two letters
    // fit.
    EXPECT_EQ(screen_row_text(25).substr(78), "lo");
    EXPECT_EQ(video_state().save_pos, 0);
}
