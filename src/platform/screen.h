// The cell grid the program writes (as large as the terminal, see
// size_rule.h) and what changed in it: a second copy holds what the terminal
// shows, as the writer (screen_writer.h) left it, so that a frame sends only
// the difference. A terminal smaller than the grid shows its top-left part;
// a larger one shows the grid top-left and the rest blank.
#pragma once
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/cp437.h"          // the glyphs of the cells' characters
#include "platform/screen_writer.h"  // the frames that bring the terminal to the grid
#include "platform/unicode.h"        // kWideRest

// A cell holds one character, as a Unicode code point: text of code page 437
// puts in the glyph's code point (cp437.h). A wide character takes its cell
// and the next, which holds kWideRest; the grid never keeps one half alone.
struct Cell {
    uint32_t ch : 24;   // code point, or kWideRest
    uint32_t attr : 8;  // background high nibble (bit 7 blink), foreground low nibble
    bool operator==(const Cell&) const = default;
};
static_assert(sizeof(Cell) == 4, "a cell is a code point and an attribute byte, no padding");

// The UTF-8 bytes that show c (none for kWideRest, a blank for 00h), for
// text views of the grid.
std::string cell_text(Cell c);

constexpr int kScreenCols = 80;  // the grid's width before the terminal's is known

enum class CursorShape : uint8_t { underline, block, bar, hidden };

struct ScrollNote {
    int16_t top;  // 0-based grid rows, inclusive
    int16_t bottom;
    int16_t count;  // > 0 up, < 0 down
    uint8_t attr;   // attribute of the rows blanked
};
constexpr int kMaxScrollNotes = 8;

constexpr int kPenUnknown = -1;  // TermModel::pen before anything is known of it
constexpr int kPenDefault = -2;  // after SGR 0

// The writer's picture of the terminal; every byte it sends updates it, so a
// frame is always the shortest path from what is shown to the grid. The
// jumps of the frame go with it, so that a frame tried on a copy and taken
// back leaves nothing behind.
struct TermModel {
    std::vector<Cell> shown;         // rows x cols, what the terminal shows where row_known
    std::vector<uint8_t> row_known;  // per row
    // Per column: cells of the row being sent that a shift left unknown.
    std::vector<uint8_t> stale;
    int pen = kPenUnknown;  // attribute of the current SGR, or one of the two above
    int cursor_row = -1;    // -1 unknown
    int cursor_col = -1;
    int cursor_shape = -1;    // CursorShape sent, -1 unknown
    int cursor_visible = -1;  // 1 shown, 0 hidden, -1 unknown
    int jumps = 0;            // cursor jumps of the frame so far
};

// One row of the picture, to try a row two ways.
struct RowModel {
    std::vector<Cell> shown;
    int pen = kPenUnknown, cursor_row = -1, cursor_col = -1, jumps = 0;
};

// The writer's working space, kept so that frames allocate nothing.
struct FrameScratch {
    std::string frame, other;      // a frame's bytes, in two orders of its rows
    TermModel before, natural;     // the picture before the frame and after its first order
    TermModel scrolled;            // the picture with a noted scroll tried on it
    std::string painted, shifted;  // a row's bytes, painted and shifted first
    RowModel row_before, row_best;
};

struct ScreenState {
    int rows = 25;  // the grid's size
    int cols = kScreenCols;
    std::vector<Cell> grid;  // rows x cols, what the program wrote
    int cursor_row = 0;      // 0-based; may stand outside the grid (shown clamped)
    int cursor_col = 0;
    CursorShape shape = CursorShape::underline;
    // What a change of the row count fills the grid with: blanks, or in
    // screen tests a marker that shows the cells nothing painted afterwards.
    Cell mode_fill = {0x20, 0x07};

    // The terminal, as the writer draws for it.
    int term_rows = 25;
    int term_cols = 80;
    bool truecolor = false;
    bool full_repaint = true;  // clear and send everything next frame
    bool notice_drawn = false;
    // Another program wrote over the shown cells: only cells that change in
    // the grid are sent, one by one, until the next full repaint.
    bool overdrawn = false;
    TermModel term;
    ScrollNote scrolls[kMaxScrollNotes];
    int scroll_count = 0;
    bool scroll_overflow = false;
    FrameScratch scratch;

    uint64_t bytes_written = 0;  // by screen_flush, for benchmarks
    ScreenState();               // 25 rows of blanks in 07h, nothing known of the terminal
};

ScreenState& screen_state();
void reset_screen();  // 25 rows of blanks in 07h, cursor home, full repaint pending

void screen_set_size(int rows, int cols);  // the grid is blanked (with mode_fill)
int screen_rows();
Cell* screen_cell(int row, int col);  // 0-based; nullptr outside the grid
void screen_set_cursor(int row, int col);
void screen_set_cursor_shape(CursorShape shape);

// Rows top..bottom (0-based) of the full width moved by count (> 0 up),
// the opened rows blanked in attr; replayed on the terminal as a scroll.
void screen_note_scroll(int top, int bottom, int count, uint8_t attr);

void screen_invalidate();  // the next frame repaints everything

// After another program wrote on the terminal over the grid (see
// screen_hand_over): the terminal shows that output wherever the grid has
// not changed since, so frames send the changed cells only, each by itself
// (no erasing, shifting, scrolling or rewriting of other cells), and the
// output stays visible around them until screen_invalidate (the pen and the
// cursor are unknown meanwhile).
void screen_overdrawn();

// Sets the terminal size the writer draws for (screen_flush takes it from
// the terminal; tests and benchmarks set it).
void screen_set_terminal_size(int rows, int cols);

// The part of the grid the terminal shows, from the top-left cell.
inline int visible_rows(const ScreenState& s) {
    return std::min(s.rows, s.term_rows);
}
inline int visible_cols(const ScreenState& s) {
    return std::min(s.cols, s.term_cols);
}

// Row r of the grid and of the picture of the terminal, cols cells each.
inline const Cell* grid_row(const ScreenState& s, int r) {
    return &s.grid[r * s.cols];
}
inline const Cell* shown_row(const ScreenState& s, int r) {
    return &s.term.shown[r * s.cols];
}
inline Cell* shown_row(ScreenState& s, int r) {
    return &s.term.shown[r * s.cols];
}

// What changed: the grid against the picture of the terminal in s.term,
// over the visible part of each row. A wide character shown whose right half
// changes has changed too: a terminal blanks it, or keeps it, as it likes.
inline bool cell_same(const ScreenState& s, int r, int c) {  // shown, known and not stale
    const Cell* want = grid_row(s, r);
    const Cell* shown = shown_row(s, r);
    if (!s.term.row_known[r] || s.term.stale[c] || !(want[c] == shown[c])) return false;
    return c + 1 >= s.cols || shown[c + 1].ch != kWideRest || want[c + 1] == shown[c + 1];
}
bool row_same(const ScreenState& s, int r);  // the row's visible part shown and known
// The first and last column of row r that differ from what is shown; false
// when none does.
bool changed_span(const ScreenState& s, int r, int* first, int* last);
// The first column of the blanks (20h or 00h) in one attribute that end the
// visible part of row r (visible_cols when its last visible cell is no blank).
int blank_tail(const ScreenState& s, int r);
// Cells from column f on that shifting the shown row's tail by n (> 0 right,
// as ICH does; < 0 left, as DCH does) would bring to the grid's.
int cells_fixed_by_shift(const ScreenState& s, int r, int f, int n);
// Visible cells of rows top..bottom that differ from the grid in the picture
// m (an unknown row counts whole).
int cells_differing(const ScreenState& s, const TermModel& m, int top, int bottom);
// The attribute of the grid's commonest blank (20h, not blinking), -1 when
// it has none.
int commonest_blank(const ScreenState& s);

// The picture as the writer tries its ways on it: what sending row r may
// change, saved and put back, and rows moved as the terminal's scroll moves
// them (with clean == false the opened rows are not known).
void save_row(const ScreenState& s, int r, RowModel& m);
void restore_row(ScreenState& s, int r, const RowModel& m);
void scroll_model(TermModel& m, int cols, const ScrollNote& n, bool clean);
