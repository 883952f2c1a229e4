// The cell grid, its cursor and noted scrolls, and what changed in it against
// the writer's picture of the terminal. Nothing here sends a byte.
#include "platform/screen.h"

#include <algorithm>
#include <cstring>

#include "platform/unicode.h"

namespace {

// Two pictures of equal size live in one shared state: the grid, which callers fill through
// screen_cell, and the cells believed to be on the terminal, where a row counts only while its
// row_known flag is set. Resizing clears those flags; invalidating asks for a full repaint and
// forgets pen, cursor and noted scrolls. The comparing functions measure the gap between the
// pictures, while scroll_model and restore_row change only the terminal's side.
constexpr Cell kBlank = {0x20, 0x07};

ScreenState g_screen;

// The grid filled with fill and the picture of the terminal sized with it.
void size_buffers(ScreenState& s, Cell fill) {
    s.grid.assign(s.rows * s.cols, fill);
    s.term.shown.assign(s.rows * s.cols, kBlank);
    s.term.row_known.assign(s.rows, 0);
    s.term.stale.assign(s.cols, 0);
}

// Nothing is known of the terminal's pen, cursor or scrolls.
void forget_terminal_state(ScreenState& s) {
    s.term.pen = kPenUnknown;
    s.term.cursor_row = s.term.cursor_col = -1;
    s.term.cursor_shape = -1;
    s.term.cursor_visible = -1;
    s.scroll_count = 0;
    s.scroll_overflow = false;
}

bool is_blank(Cell c) {
    return c.ch == 0x20 || c.ch == 0x00;
}

}  // namespace

std::string cell_text(Cell c) {
    if (c.ch == kWideRest) return {};
    return utf8_string(c.ch == 0 ? 0x20 : c.ch);
}

ScreenState::ScreenState() {
    size_buffers(*this, kBlank);
}

ScreenState& screen_state() {
    return g_screen;
}

void reset_screen() {
    g_screen = ScreenState{};
}

void screen_set_size(int rows, int cols) {
    g_screen.rows = rows;
    g_screen.cols = cols;
    // Cells are indexed by row * cols, so a new width would misplace the old text; the grid is
    // refilled, not carried over.
    size_buffers(g_screen, g_screen.mode_fill);
    screen_invalidate();
}

int screen_rows() {
    return g_screen.rows;
}

// The pointer leads into the grid's own storage, so it must not be kept across a resize or reset.
Cell* screen_cell(int row, int col) {
    if (row < 0 || row >= g_screen.rows || col < 0 || col >= g_screen.cols) return nullptr;
    return &g_screen.grid[row * g_screen.cols + col];
}

void screen_set_cursor(int row, int col) {
    g_screen.cursor_row = row;
    g_screen.cursor_col = col;
}

void screen_set_cursor_shape(CursorShape shape) {
    g_screen.shape = shape;
}

void screen_note_scroll(int top, int bottom, int count, uint8_t attr) {
    ScreenState& s = g_screen;
    // Once one scroll has been dropped the later ones must be too: replayed without it, they would
    // move the wrong rows.
    if (s.full_repaint || s.scroll_overflow) return;
    if (s.scroll_count == kMaxScrollNotes) {
        // Too many to replay in order: the diff alone is still right.
        s.scroll_overflow = true;
        s.scroll_count = 0;
        return;
    }
    s.scrolls[s.scroll_count++] = ScrollNote{
        static_cast<int16_t>(top), static_cast<int16_t>(bottom), static_cast<int16_t>(count), attr};
}

void screen_invalidate() {
    g_screen.full_repaint = true;
    forget_terminal_state(g_screen);
    g_screen.notice_drawn = false;
}

void screen_overdrawn() {
    g_screen.overdrawn = true;
    forget_terminal_state(g_screen);
}

void screen_set_terminal_size(int rows, int cols) {
    if (rows != g_screen.term_rows || cols != g_screen.term_cols) screen_invalidate();
    g_screen.term_rows = rows;
    g_screen.term_cols = cols;
}

// An unknown row counts as different even if its cells happen to match.
bool row_same(const ScreenState& s, int r) {
    return s.term.row_known[r] &&
           std::memcmp(grid_row(s, r), shown_row(s, r), sizeof(Cell) * visible_cols(s)) == 0;
}

// The span is inclusive and may hold unchanged cells: changes at columns 3 and 7 give 3 to 7. When
// nothing changed, first and last are left unset.
bool changed_span(const ScreenState& s, int r, int* first, int* last) {
    const int cols = visible_cols(s);
    int f = 0;
    while (f < cols && cell_same(s, r, f)) ++f;
    if (f == cols) return false;
    int l = cols - 1;
    while (l > f && cell_same(s, r, l)) --l;
    *first = f;
    *last = l;
    return true;
}

// Gives the column where the closing run of blanks in one attribute begins: 10 if text ends at
// column 9, 0 for a uniformly blank row, the visible width if the last cell is not blank.
int blank_tail(const ScreenState& s, int r) {
    const Cell* row = grid_row(s, r);
    int tail = visible_cols(s);
    const uint8_t attr = row[tail - 1].attr;
    while (tail > 0 && is_blank(row[tail - 1]) && row[tail - 1].attr == attr) --tail;
    return tail;
}

// Counts wrong cells that moving the row's tail from f by n columns would put right; positive n
// moves right. With "abcd" shown, "xabc" wanted, f 0 and n 1, the result is 3. Cells the move
// would spoil are not subtracted.
int cells_fixed_by_shift(const ScreenState& s, int r, int f, int n) {
    const Cell* want = grid_row(s, r);
    const Cell* shown = shown_row(s, r);
    int fixed = 0;
    for (int c = f; c < s.cols; ++c) {
        int from = c - n;
        if (from < f || from >= s.cols) continue;
        fixed += !(want[c] == shown[c]) && want[c] == shown[from];
    }
    return fixed;
}

// The model is passed apart from s, so a copy changed by scroll_model can be scored against the
// same grid. An unknown row costs its full visible width.
int cells_differing(const ScreenState& s, const TermModel& m, int top, int bottom) {
    const int cols = visible_cols(s);
    int n = 0;
    for (int r = top; r <= bottom; ++r) {
        if (!m.row_known[r]) {
            n += cols;
            continue;
        }
        const Cell* want = grid_row(s, r);
        const Cell* shown = &m.shown[r * s.cols];
        for (int c = 0; c < cols; ++c) n += !(shown[c] == want[c]);
    }
    return n;
}

int commonest_blank(const ScreenState& s) {
    int count[256] = {};
    for (const Cell& c : s.grid) {
        if (c.ch == 0x20 && !(c.attr & 0x80)) ++count[c.attr];
    }
    int best = -1;
    for (int a = 0; a < 256; ++a) {
        // The strict comparison gives a tie to the lower attribute; best stays -1 when no cell
        // qualified.
        if (count[a] > 0 && (best < 0 || count[a] > count[best])) best = a;
    }
    return best;
}

void save_row(const ScreenState& s, int r, RowModel& m) {
    const Cell* shown = shown_row(s, r);
    m.shown.assign(shown, shown + s.cols);
    m.pen = s.term.pen;
    m.cursor_row = s.term.cursor_row;
    m.cursor_col = s.term.cursor_col;
    m.jumps = s.term.jumps;
}

// Undoes changes to one row, the pen, the cursor position and jumps since save_row. The row_known
// flag is not part of the copy, and the width must be the same as when it was saved.
void restore_row(ScreenState& s, int r, const RowModel& m) {
    std::copy(m.shown.begin(), m.shown.end(), shown_row(s, r));
    s.term.pen = m.pen;
    s.term.cursor_row = m.cursor_row;
    s.term.cursor_col = m.cursor_col;
    s.term.jumps = m.jumps;
    std::fill(s.term.stale.begin(), s.term.stale.end(), 0);
}

// Rows 2 to 6 with count 2: rows 4 to 6 move to 2 to 4, and 5 and 6 open up. With -2, rows 2 to 4
// move to 4 to 6, and 2 and 3 open up. The count must not exceed the region's height, or keep goes
// negative.
void scroll_model(TermModel& m, int cols, const ScrollNote& n, bool clean) {
    int h = n.bottom - n.top + 1;
    int k = n.count > 0 ? n.count : -n.count;
    int keep = h - k;
    int dst = n.count > 0 ? n.top : n.top + k;
    int src = n.count > 0 ? n.top + k : n.top;
    std::memmove(&m.shown[dst * cols], &m.shown[src * cols], sizeof(Cell) * cols * keep);
    std::memmove(&m.row_known[dst], &m.row_known[src], keep);
    int open = n.count > 0 ? n.top + keep : n.top;
    for (int r = open; r < open + k; ++r) {
        // Without clean the opened rows are filled but stay unknown, so comparisons do not rely on
        // that fill.
        m.row_known[r] = clean;
        std::fill_n(&m.shown[r * cols], cols, Cell{0x20, n.attr});
    }
}
