// Video operations on the cell grid. The grid stands in for the adapter's
// screen buffer; the terminal renderer sends what changed before a key wait.
// The save stack is never read or written outside its kSaveStackBytes.
#include "ui/video.h"

#include <algorithm>
#include <cstring>

#include "platform/screen.h"
#include "platform/terminal.h"
#include "platform/unicode.h"
#include "settings/setup_values.h"

namespace {

// Keeps the screen as a grid of cells addressed by 1-based rows and columns, and changes it by
// single cells, text runs and rectangles. Single writes pass through store, which keeps wide
// characters whole, while block moves copy cells directly and then call mend_pairs. Rectangles are
// clipped to the screen before their cells are touched. Saved rectangles share one stack in
// g_video, so restore_block calls must run in the reverse order of save_block.
VideoState g_video;

constexpr Cell kOffScreen = {0x20, 0x07};
constexpr int kHideBit = 0x20;

struct Rect {
    int top, left, bottom, right;  // 1-based, inclusive
    bool empty() const { return bottom < top || right < left; }
};

// Cuts to the present screen size and may return an empty rectangle, which callers must test. On
// 25 x 80, rows 24 to 28 become 24 to 25, while columns 90 to 95 become 90 to 80, which empty()
// reports.
Rect clip(Rect r) {
    r.top = std::max(r.top, 1);
    r.left = std::max(r.left, 1);
    r.bottom = std::min<int>(r.bottom, g_video.screen_rows);
    r.right = std::min<int>(r.right, g_video.screen_cols);
    return r;
}

Cell* cell_at(int row, int col) {
    return screen_cell(row - 1, col - 1);
}

bool is_wide(Cell c) {
    return c.ch >= 0x1100 && c.ch != kWideRest && char_kind(c.ch) == CharKind::kWide;
}

void blank_cell(Cell* p) {
    if (p) *p = Cell{0x20, p->attr};
}

// A cell written over one half of a wide character takes the other half
// with it, as on a terminal: the grid never keeps a half alone.
void store(int row, int col, Cell c) {
    Cell* p = cell_at(row, col);
    if (!p) return;
    // With a wide character in columns 5 and 6, a letter stored in 6 blanks 5 here, and one stored
    // in 5 blanks 6 below. A wide first half or a kWideRest leaves its own partner alone, so a
    // pair can be written in two calls.
    if (p->ch == kWideRest && c.ch != kWideRest) blank_cell(cell_at(row, col - 1));
    Cell* next = cell_at(row, col + 1);
    if (next && next->ch == kWideRest && !is_wide(c)) blank_cell(next);
    *p = c;
}

// After cells of a row moved as a block: a half that lost its other half
// becomes a blank.
void mend_pairs(int row, int left, int right) {
    for (int col = left; col <= right; ++col) {
        Cell* p = cell_at(row, col);
        if (!p) continue;
        if (p->ch == kWideRest) {
            Cell* before = cell_at(row, col - 1);
            if (!before || !is_wide(*before)) blank_cell(p);
        } else if (is_wide(*p)) {
            Cell* after = cell_at(row, col + 1);
            if (!after || after->ch != kWideRest) blank_cell(p);
        }
    }
}

Cell fetch(int row, int col) {
    Cell* p = cell_at(row, col);
    return p ? *p : kOffScreen;
}

int cur_row() {
    return screen_state().cursor_row + 1;
}
int cur_col() {
    return screen_state().cursor_col + 1;
}

void set_cursor(int row, int col) {
    screen_set_cursor(row - 1, col - 1);
}

void apply_cursor_shape() {
    int top = g_video.cursor_top;
    int bottom = g_video.cursor_bottom;
    CursorShape shape;
    // The hide bit is tested first because 0x20 would otherwise pass as a large top line. With
    // bottom 7, top 6 gives the underline, 3 the bar and 0 the block.
    if (top & kHideBit) {
        shape = CursorShape::hidden;
    } else if (top <= 0) {
        shape = CursorShape::block;
    } else if (top >= bottom - 1) {
        shape = CursorShape::underline;
    } else {
        shape = CursorShape::bar;  // no terminal draws a half block
    }
    screen_set_cursor_shape(shape);
}

void recompute_cursor_bottom() {
    g_video.cursor_bottom = g_video.video_mode >= 7 ? 13 : 7;
}

// The one-cell display service: the cell at the cursor, then the cursor on.
void write_at_cursor(uint32_t ch, uint8_t attr) {
    int row = cur_row();
    int col = cur_col();
    store(row, col, Cell{ch, attr});
    set_cursor(row, col + 1);
}

void clear_rect(Rect r, uint8_t attr) {
    for (int row = r.top; row <= r.bottom; ++row)
        for (int col = r.left; col <= r.right; ++col) store(row, col, Cell{0x20, attr});
}

void scroll_sideways(Rect r, int count, bool left_ward, uint8_t attr) {
    int width = r.right - r.left + 1;
    // A count above the width blanks the whole row instead of giving memmove a wrong length. For
    // width 10 and count 3 to the left, 7 cells move from offset 3 to 0 and the last 3 are
    // blanked.
    int k = std::min(count, width);
    for (int row = r.top; row <= r.bottom; ++row) {
        Cell* line = cell_at(row, r.left);
        if (left_ward) {
            std::memmove(line, line + k, sizeof(Cell) * (width - k));
            std::fill(line + width - k, line + width, Cell{0x20, attr});
        } else {
            std::memmove(line + k, line, sizeof(Cell) * (width - k));
            std::fill(line, line + k, Cell{0x20, attr});
        }
        mend_pairs(row, r.left - 1, r.right + 1);
    }
}

void scroll_vertical(Rect r, int count, bool up, uint8_t attr) {
    int height = r.bottom - r.top + 1;
    int k = std::min(count, height);
    size_t width = static_cast<size_t>(r.right - r.left + 1);
    // The copying order reads each source row before it is overwritten. Moving rows 1 to 5 up by 2
    // copies 3, 4 and 5 onto 1, 2 and 3, then blanks 4 and 5; moving down starts from the bottom
    // instead.
    if (up) {
        for (int row = r.top; row <= r.bottom - k; ++row)
            std::memcpy(cell_at(row, r.left), cell_at(row + k, r.left), sizeof(Cell) * width);
        clear_rect(Rect{r.bottom - k + 1, r.left, r.bottom, r.right}, attr);
    } else {
        for (int row = r.bottom; row >= r.top + k; --row)
            std::memcpy(cell_at(row, r.left), cell_at(row - k, r.left), sizeof(Cell) * width);
        clear_rect(Rect{r.top, r.left, r.top + k - 1, r.right}, attr);
    }
    // Rows moved under a narrower block meet new neighbours at its edges.
    for (int row = r.top; row <= r.bottom; ++row) {
        mend_pairs(row, r.left - 1, r.left);
        mend_pairs(row, r.right, r.right + 1);
    }
    if (r.left == 1 && r.right == g_video.screen_cols && k < height)
        screen_note_scroll(r.top - 1, r.bottom - 1, up ? k : -k, attr);
}

void push_cell(Cell c) {
    g_video.saved_cells[g_video.save_pos / 2] = c;
    g_video.save_pos += 2;
}

}  // namespace

VideoState& video_state() {
    return g_video;
}

void reset_video() {
    g_video = VideoState{};
    reset_screen();
}

void video_init() {
    g_video.esc_key_name = "<Esc>";
    // The mode must be known before set_screen_size, which derives the cursor's bottom line from
    // it: 13 for mode 7, otherwise 7.
    g_video.video_mode = g_video.mono_adapter ? 7 : 3;
    set_screen_size(wanted_grid_size());
    if (g_video.video_mode == 7) setup().monitor_type = 1;
    if (term_active()) screen_use_environment();
}

void set_screen_size(GridSize size) {
    g_video.screen_rows = static_cast<int16_t>(std::clamp(size.rows, kMinGridRows, kMaxGridRows));
    g_video.screen_cols = static_cast<int16_t>(std::clamp(size.cols, kMinGridCols, kMaxGridCols));
    screen_set_size(g_video.screen_rows, g_video.screen_cols);
    set_cursor(1, 1);
    // The bottom line comes first, as restore_cursor_kind may work out the top line from it.
    recompute_cursor_bottom();
    restore_cursor_kind();
}

bool screen_size_stale() {
    const GridSize t = terminal_grid_size();
    if (size_too_small(t.rows, t.cols)) return false;
    return wanted_grid_size() != GridSize{g_video.screen_rows, g_video.screen_cols};
}

void video_shutdown() {
    set_cursor_kind(kCursorUnderline);
    move_cursor(1, 1);
    clear_block(0x07, 1, 1, g_video.screen_rows, g_video.screen_cols);
    term_end();
}

// Stores the shape as a top line, partly relative to cursor_bottom, then lets apply_cursor_shape
// choose the terminal's shape. An unknown kind keeps the old top line.
void set_cursor_kind(int kind) {
    int bottom = g_video.cursor_bottom;
    switch (kind) {
        case 0:
            g_video.cursor_top = static_cast<int16_t>(bottom - 1);
            break;
        case 1:
            g_video.cursor_top = 0;
            break;
        case 2:
            g_video.cursor_top = static_cast<int16_t>(bottom / 2);
            break;
        case 3:
            g_video.cursor_top = kHideBit;
            break;
        default:
            break;
    }
    apply_cursor_shape();
}

void move_cursor(int row, int col) {
    if (row == 0 || col == 0) return;
    set_cursor(row, col);
}

void read_cursor(int* row, int* col) {
    *row = cur_row();
    *col = cur_col();
}

void put_char_attr(uint8_t ch, uint8_t attr) {
    put_code_attr(cp437_code_point(ch), attr);
}

void put_code_attr(uint32_t ch, uint8_t attr) {
    if (setup().snow_removal != 0) {
        write_at_cursor(ch, attr);
        return;
    }
    int row = cur_row();
    int col = cur_col();
    store(row, col, Cell{ch, attr});
    set_cursor(row, col + 1);
}

void put_text(const char* text, uint8_t attr) {
    // This path moves the cursor after each cell; the one below counts columns itself and sets the
    // cursor once at the end. In both the row stays the same, so long text does not wrap.
    if (setup().snow_removal != 0) {
        for (const char* p = text; *p; ++p)
            write_at_cursor(cp437_code_point(static_cast<uint8_t>(*p)), attr);
        return;
    }
    int row = cur_row();
    int col = cur_col();
    for (const char* p = text; *p; ++p)
        store(row, col++, Cell{cp437_code_point(static_cast<uint8_t>(*p)), attr});
    set_cursor(row, col);
}

void clear_block(uint8_t attr, int top, int left, int rows, int cols) {
    Rect r = clip(Rect{top, left, top + rows - 1, left + cols - 1});
    if (!r.empty()) clear_rect(r, attr);
}

void scroll_block(uint8_t attr, int kind, int top, int left, int bottom, int right, int count) {
    // The row copies need a positive count: with 0 their source and target would be the same row.
    if (bottom < top || right < left || count <= 0) return;
    Rect r = clip(Rect{top, left, bottom, right});
    if (r.empty()) return;
    switch (kind) {
        case kScrollLeft:
            scroll_sideways(r, count, true, attr);
            break;
        case kScrollRight:
            scroll_sideways(r, count, false, attr);
            break;
        case kScrollUp:
            scroll_vertical(r, count, true, attr);
            break;
        case kScrollDown:
            scroll_vertical(r, count, false, attr);
            break;
        default:
            break;
    }
}

void save_block(int top, int left, int rows, int cols) {
    Rect r = clip(Rect{top, left, top + rows - 1, left + cols - 1});
    long cells = r.empty() ? 0 : static_cast<long>(r.bottom - r.top + 1) * (r.right - r.left + 1);
    // The depth grows even for a refused push, so the matching restore_block comes back to the
    // same entry. A save wholly off the screen takes an entry with no cells. Save and restore
    // match only while the screen keeps its size, as both clip against it.
    int depth = g_video.push_depth++;
    if (g_video.saved_cells.empty()) g_video.saved_cells.resize(kSaveStackBytes / 2);
    bool fits = g_video.save_pos + 2 * cells <= static_cast<long>(kSaveStackBytes) &&
                depth < kMaxSavePushes;
    if (depth < kMaxSavePushes) g_video.pushes[depth] = SavePush{g_video.save_pos, !fits};
    if (!fits) {
        ++g_video.refused_pushes;
        return;
    }
    for (int row = r.top; row <= r.bottom && cells > 0; ++row)
        for (int col = r.left; col <= r.right; ++col) push_cell(fetch(row, col));
}

void restore_block(int top, int left, int bottom, int right) {
    if (g_video.push_depth == 0) return;  // nothing was saved
    int depth = --g_video.push_depth;
    if (depth >= kMaxSavePushes || g_video.pushes[depth].refused) return;
    const uint32_t floor = g_video.pushes[depth].start;
    Rect r = clip(Rect{top, left, bottom, right});
    // Cells come off in the reverse of the order they were pushed, so rows and columns run
    // backwards. This also puts a wide character's second half down before its first, which store
    // accepts.
    for (int row = r.bottom; row >= r.top && !r.empty(); --row) {
        for (int col = r.right; col >= r.left; --col) {
            if (g_video.save_pos < floor + 2) break;
            g_video.save_pos -= 2;
            store(row, col, g_video.saved_cells[g_video.save_pos / 2]);
        }
        // A saved edge may hold one half of a wide character whose other half, outside the
        // rectangle, has since been blanked.
        mend_pairs(row, r.left - 1, r.left);
        mend_pairs(row, r.right, r.right + 1);
    }
    // Drops whatever a smaller rectangle left unread. With a push of 20 cells starting at 100,
    // save_pos begins at 140; restoring 12 cells brings it to 116, and this sets it back to 100.
    g_video.save_pos = floor;
}

void restore_cursor_kind() {
    set_cursor_kind(setup().cursor_type == 1 ? kCursorBlock : kCursorUnderline);
}
