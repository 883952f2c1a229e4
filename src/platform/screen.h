// The cell grid the program writes (80 x 25 or 80 x 43) and the renderer that
// brings the terminal to it: a second copy holds what the terminal shows, and a
// frame sends only the difference, in one write.
#pragma once
#include <cstdint>
#include <string>

struct Cell {
    uint8_t ch;    // code page 437
    uint8_t attr;  // background high nibble (bit 7 blink), foreground low nibble
    bool operator==(const Cell&) const = default;
};
static_assert(sizeof(Cell) == 2, "a cell is one character byte and one attribute byte");

constexpr int kScreenCols = 80;
constexpr int kMaxScreenRows = 43;
constexpr int kMaxCells = kScreenCols * kMaxScreenRows;

enum class CursorShape : uint8_t { underline, block, bar, hidden };

struct ScrollNote {
    int16_t top;  // 0-based grid rows, inclusive
    int16_t bottom;
    int16_t count;  // > 0 up, < 0 down
    uint8_t attr;   // attribute of the rows blanked
};
constexpr int kMaxScrollNotes = 8;

struct ScreenState {
    Cell grid[kMaxCells];   // what the program wrote
    Cell shown[kMaxCells];  // what the terminal shows (where row_known)
    bool row_known[kMaxScreenRows];
    int rows = 25;
    int cursor_row = 0;  // 0-based; may stand outside the grid (shown clamped)
    int cursor_col = 0;
    CursorShape shape = CursorShape::underline;
    // What a change of the row count fills the grid with: blanks, or in
    // screen tests a marker that shows the cells nothing painted afterwards.
    Cell mode_fill = {0x20, 0x07};

    // The renderer's picture of the terminal.
    int term_rows = 25;
    int term_cols = 80;
    bool truecolor = false;
    bool full_repaint = true;  // clear and send everything next frame
    bool notice_drawn = false;
    // Another program wrote over the shown cells: only cells that change in
    // the grid are sent, one by one, until the next full repaint.
    bool overdrawn = false;
    int pen = -1;       // attribute of the current SGR; -1 unknown, -2 default
    int term_row = -1;  // terminal cursor, -1 unknown
    int term_col = -1;
    int shown_shape = -1;    // CursorShape sent, -1 unknown
    int shown_visible = -1;  // 1 shown, 0 hidden, -1 unknown
    ScrollNote scrolls[kMaxScrollNotes];
    int scroll_count = 0;
    bool scroll_overflow = false;

    uint64_t bytes_written = 0;  // by screen_flush, for benchmarks
};

ScreenState& screen_state();
void reset_screen();  // 25 rows of blanks in 07h, cursor home, full repaint pending

// COLORTERM=truecolor or 24bit selects the exact VGA palette.
void screen_use_environment();

void screen_set_size(int rows, int cols);  // the grid is blanked
int screen_rows();
Cell* screen_cell(int row, int col);  // 0-based; nullptr outside the grid
void screen_set_cursor(int row, int col);
void screen_set_cursor_shape(CursorShape shape);

// Rows top..bottom (0-based) of the full width moved by count (> 0 up),
// the opened rows blanked in attr; replayed on the terminal as a scroll.
void screen_note_scroll(int top, int bottom, int count, uint8_t attr);

void screen_invalidate();  // the next frame repaints everything

// Around another program that writes on the terminal over the grid. Before:
// the grid is sent and the terminal's cursor put on the grid's cursor, shown
// or not, where that output begins. After: the terminal shows that output
// wherever the grid has not changed since, so frames send the changed cells
// only, each by itself (no erasing, shifting, scrolling or rewriting of
// other cells), and the output stays visible around them until
// screen_invalidate (the pen and the cursor are unknown meanwhile).
void screen_hand_over();
void screen_overdrawn();

// Sets the terminal size the renderer draws for (screen_flush takes it from
// the terminal; tests and benchmarks set it).
void screen_set_terminal_size(int rows, int cols);

// Appends the bytes of the next frame to out and takes the terminal to be in
// that state afterwards. Nothing is appended when nothing changed. A terminal
// narrower than 80 columns or shorter than the grid gets the centred notice
// "terminal too small" instead, and a full repaint once it is big enough.
void render_frame(std::string& out);

// Sends a frame to the terminal in one write; does nothing without one.
void screen_flush();

// The UTF-8 glyph of a code page 437 byte (00h is a blank).
const char* cp437_utf8(uint8_t ch);
uint32_t cp437_code_point(uint8_t ch);
