// Views: which text columns the edit window shows, and every repaint of it,
// from the centred whole-window repaint (abandoned for paging keys typed
// ahead) to single rows, one-row scrolls and sideways block scrolls.
#include "editor/view.h"

#include <algorithm>
#include <cstdint>

#include "editor/editor.h"
#include "editor/status_line.h"
#include "platform/memory.h"
#include "settings/setup_values.h"
#include "store/cells.h"
#include "store/edit.h"
#include "store/swap.h"
#include "store/textpos.h"
#include "ui/keycodes.h"
#include "ui/keys.h"
#include "ui/line_painter.h"
#include "ui/video.h"
#include "ui/window.h"

namespace {

// Keeps a view's column fields and cursor row in step with what the screen shows. Painting runs
// down the window line by line: drawing a line moves the position it was given to the next line's
// start, so callers pass a copy registered with LocalTrack. Scrolls shift the existing picture
// with window_scroll and then draw only the row or columns uncovered. While a PaintOnce is active
// they change just the view and WindowTop, and the outermost one paints the window when it ends.
constexpr int kMarkers = 8;  // named positions 0 to 7
// Past any column a 65,535-byte line reaches; a sideways scroll stops here.
constexpr int kLastColumn = 1 << 24;

void hide_cursor() {
    set_cursor_kind(kCursorHidden);
}

// The clamp keeps sums and differences of two column values far from the int limits.
int32_t to_col(int value) {
    return std::clamp(value, -kLastColumn, kLastColumn);
}

// Screen column of text column c, or 1 when c lies left of the window.
int screen_col(const View& v, int c) {
    // With first_col 9 and h_offset 8, text column 9 is screen column 1 and text column 20 is
    // screen column 12.
    return c < v.first_col ? 1 : c - v.h_offset;
}

void clear_window(const View& v) {
    const Window* w = view_window(v);
    window_goto(w, 1, 1);
    clear_to_window_end(w);
}

PaintDeferral& deferred() {
    return editor().deferred_paint;
}

// True (and the window marked for the final paint) while painting waits.
bool paint_waits() {
    // Asking has a side effect: a true answer makes the last PaintOnce repaint the window. Ask
    // only when something visible has changed.
    if (deferred().depth == 0) return false;
    deferred().dirty = true;
    return true;
}

// Paints text columns from..to (within the visible ones) of one line from p,
// which is left at the next line's start; 0 when the text ended.
int paint_band(const View& v, TextPos* p, int row, int from, int to) {
    const Window* w = view_window(v);
    from = std::max(from, static_cast<int>(v.first_col));
    to = std::min(to, static_cast<int>(v.last_col));
    window_goto(w, row, screen_col(v, from));
    return draw_line_segment(w, p, 1, from, to);
}

}  // namespace

// The three fields must change together: h_offset is first_col - 1, and last_col closes a full
// window width. For width 80 and c = 9 they become 9, 8 and 88.
void set_first_column(View& v, int c) {
    v.first_col = to_col(c);
    v.h_offset = to_col(c - 1);
    v.last_col = to_col(view_width(v) + c - 1);
}

// Places c at the right edge: for width 80 and c = 100, h_offset is 20 and first_col 21. A c below
// the width would make h_offset negative.
void set_last_column(View& v, int c) {
    v.last_col = to_col(c);
    v.h_offset = to_col(c - view_width(v));
    v.first_col = to_col(v.h_offset + 1);
}

void init_view(View& v) {
    cur_pos(kCurrent) = cur_pos(kTop);
    cur_pos(kWindowTop) = cur_pos(kTop);
    v.row = 1;
    v.col = 1;
    redraw_status_area();
    status_write(0, 1);
    set_first_column(v, 1);
    repaint_centred(v, &cur_pos(kWindowTop), &cur_pos(kCurrent));
    // Taken after the repaint, which works out v.col from the cursor's position.
    v.goal_col = v.col;
    v.tags_shown = 0;
    for (int i = 0; i < kMarkers; ++i) cur_pos(i) = TextPos{};
}

// Draws one line and moves p on, so a loop can pass the same p for row after row. A result of 0
// means the text ended here, and the rest of the window is then blank. The cursor stays hidden
// until the caller restores it.
int draw_text_row(View& v, TextPos* p, int row, int col) {
    const Window* w = view_window(v);
    make_resident(p);
    window_goto(w, row, screen_col(v, col));
    hide_cursor();
    const int more = draw_line_segment(w, p, col, v.first_col, v.last_col);
    if (!more) clear_to_window_end(w);
    return more;
}

void redraw_line_tail(View& v, const TextPos& cursor) {
    // Right of the window nothing visible changes.
    if (v.col > v.last_col) return;
    const Window* w = view_window(v);
    TextPos p = cursor;
    LocalTrack track(&p);
    make_resident(&p);
    window_goto(w, v.row, screen_col(v, v.col));
    hide_cursor();
    draw_line_segment(w, &p, v.col, v.first_col, v.last_col);
    clear_to_line_end(w);
    restore_cursor_kind();
}

// p stands at text column col of the first row; the rows after it start at column 1. Clearing
// first leaves the rows past the text's end blank.
void draw_rows_from(View& v, TextPos p, int row, int col) {
    const Window* w = view_window(v);
    LocalTrack track(&p);
    window_goto(w, row, screen_col(v, col));
    clear_to_window_end(w);
    const int height = view_height(v);
    for (int r = row; r <= height; ++r) {
        if (!draw_text_row(v, &p, r, r == row ? col : 1)) break;
    }
    restore_cursor_kind();
}

void draw_bottom_row(View& v, TextPos p, int row) {
    if (paint_waits()) return;
    LocalTrack track(&p);
    make_resident(&p);
    to_line_start(&p);
    const int height = view_height(v);
    // p's line is the one shown on the given row, so the bottom line is height - row steps
    // further: from row 20 in a window of 23, three. If the text ends sooner, the bottom row is
    // left as it is.
    for (int r = row; r < height; ++r) {
        if (!next_line(&p)) return;
    }
    draw_text_row(v, &p, height, 1);
    restore_cursor_kind();
}

// top must be a line start, because columns are counted from 1 there. Rows below the text's end
// are not touched, so a caller that needs them blank clears them first.
void draw_column_band(View& v, TextPos top, int from, int to) {
    LocalTrack track(&top);
    make_resident(&top);
    hide_cursor();
    const int height = view_height(v);
    for (int r = 1; r <= height; ++r) {
        if (!paint_band(v, &top, r, from, to)) break;
    }
    restore_cursor_kind();
}

// Takes at most one key and parks it in pending_key, so it is not lost. Painting stops only for a
// paging key that can still move the cursor; PgDn at the text's end would bring no new repaint, so
// the current one must finish.
bool type_ahead_stop(View& v, int row) {
    EditorState& e = editor();
    if (e.pending_key != KEY_NONE || !key_waiting()) return false;
    int count = 1;
    // The key is the editing loop's: a paste there is its block.
    const uint8_t k = get_editing_key(view_window(v), row, 1, &count);
    e.pending_key = k;
    e.pending_count = static_cast<int16_t>(count);
    TextPos& current = cur_pos(kCurrent);
    if (k == KEY_PGDN) return !at_text_end(&current);
    if (k == KEY_PGUP) return !at_text_start(&current);
    return false;
}

PaintOnce::PaintOnce(View& v, bool on) : view(v), active(on) {
    if (active) ++deferred().depth;
}

PaintOnce::~PaintOnce() {
    // Nested scopes count down: with two active, the inner one takes depth from 2 to 1 and leaves,
    // and the outer one reaches 0 and paints, provided some scroll set dirty.
    if (!active || --deferred().depth > 0 || !deferred().dirty) return;
    deferred().dirty = false;
    draw_rows_from(view, cur_pos(kWindowTop), 1, 1);
}

void repaint_centred(View& v, TextPos* window_top, TextPos* current) {
    // Stopping here leaves WindowTop, row and columns as they were.
    if (type_ahead_stop(v, 1)) return;
    // A view stashed before the screen changed width shows as many columns
    // as its window has now.
    set_first_column(v, v.first_col);
    LocalTrack track_top(window_top);
    LocalTrack track_current(current);
    make_resident(current);
    *window_top = *current;
    to_line_start(window_top);
    const int height = view_height(v);
    // Half a window up puts the cursor near the middle: for height 23, eleven lines up and the
    // cursor on row 12. Near the text's start the walk ends early and the cursor sits higher.
    for (int i = 0; i < height / 2; ++i) {
        if (!prev_line(window_top)) break;
    }

    v.col = to_col(display_column(*current));
    if (v.col < v.first_col) set_first_column(v, v.col);
    // One column right of the cursor stays visible: at width 80 with first_col 1, a cursor in
    // column 80 makes last_col 81 and first_col 2.
    if (v.col >= v.last_col) set_last_column(v, v.col + 1);

    // Zero means that the cursor's row has not been found yet.
    v.row = 0;
    clear_window(v);
    hide_cursor();
    TextPos p = *window_top;
    LocalTrack track(&p);
    int i = 1;
    for (; i <= height; ++i) {
        if (!draw_text_row(v, &p, i, 1)) break;
        if (type_ahead_stop(v, i)) {
            restore_cursor_kind();
            return;
        }
        // p is already at the next line's start, so the first row that leaves p beyond the cursor
        // is the cursor's row.
        if (v.row == 0 && pos_after(p, *current)) v.row = i;
    }
    restore_cursor_kind();
    // The text's last line leaves the loop before the comparison, with i still its row. A loop
    // that ran to its end has i = height + 1, hence the limit.
    if (v.row == 0) v.row = std::min(i, height);
}

void repaint_view(View& v, int selector) {
    Window* w = view_window(v);
    set_attr(w, selector);
    repaint_centred(v, &cur_pos(kWindowTop), &cur_pos(kCurrent));
    set_attr(w, kSelNormal);
}

void repaint_in_place(View& v, int selector) {
    Window* w = view_window(v);
    set_attr(w, selector);
    // Neither recentres nor clears, so the cursor's row and column stay valid.
    draw_column_band(v, cur_pos(kWindowTop), v.first_col, v.last_col);
    set_attr(w, kSelNormal);
}

void repaint_fitted(View& v, int selector) {
    set_first_column(v, v.first_col);
    TextPos& top = cur_pos(kWindowTop);
    const int height = std::max(view_height(v), 1);
    while (v.row > height && next_line(&top)) --v.row;
    // Row 20 in a window now 15 high has moved WindowTop five lines down and become 15. The lower
    // bound also covers the row 0 that an interrupted centred repaint can leave.
    v.row = std::clamp(static_cast<int>(v.row), 1, height);
    Window* w = view_window(v);
    set_attr(w, selector);
    draw_rows_from(v, top, 1, 1);
    set_attr(w, kSelNormal);
}

void show_columns(View& v, const TextPos& window_top, int from, int to) {
    // The step comes unchecked from TOQ.CFG; past half the width the view
    // would swing to and fro without ever showing the cursor.
    const int width = view_width(v);
    const int step = std::clamp(static_cast<int>(setup().scroll_step), 1, std::max(1, width / 2));
    // Scrolling starts when from reaches the window's first column, to keep a column of context on
    // its left. Column 1 has none, so a view already at column 1 must not count as too far right.
    if (from < 2) from = 2;
    if (v.first_col >= from && v.h_offset > 0) {
        shift_view_left(v, window_top, std::max(v.first_col - from + 1, step));
    }
    // With last_col 80 and a step of 8, to = 80 shifts by 8 and to = 95 by 16.
    if (to >= v.last_col) shift_view_right(v, window_top, std::max(to - v.last_col + 1, step));
}

// cursor_line and cursor_row must describe the screen as it is after the scroll, since
// draw_bottom_row counts down from them.
void scroll_text_up(View& v, TextPos* window_top, const TextPos& cursor_line, int cursor_row) {
    // WindowTop stays on a line start: without a next line nothing scrolls.
    TextPos next = *window_top;
    {
        LocalTrack track(&next);
        make_resident(&next);
        if (!next_line(&next)) return;
    }
    *window_top = next;
    // WindowTop has to move even when painting waits, because the final paint starts from it.
    if (paint_waits()) return;
    window_scroll(view_window(v), kScrollUp, 1, 1, view_height(v), view_width(v), 1);
    draw_bottom_row(v, cursor_line, cursor_row);
}

int scroll_text_down(View& v, TextPos* window_top) {
    make_resident(window_top);
    if (!prev_line(window_top)) return 0;
    if (paint_waits()) return 1;
    window_scroll(view_window(v), kScrollDown, 1, 1, view_height(v), view_width(v), 1);
    // Drawing moves its position to the next line, so WindowTop itself must not be passed.
    TextPos p = *window_top;
    LocalTrack track(&p);
    draw_text_row(v, &p, 1, 1);
    restore_cursor_kind();
    return 1;
}

void shift_view_left(View& v, const TextPos& window_top, int n) {
    // The cap keeps first_col from going below 1.
    n = std::min(n, static_cast<int>(v.h_offset));
    if (n <= 0) return;
    const int width = view_width(v);
    int from = v.first_col - n;
    int to = v.first_col - 1;
    if (paint_waits()) {
        set_first_column(v, v.first_col - n);
        return;
    }
    // Overlapping columns are moved and only the gap is drawn: first_col 21 shifted by 8 draws 13
    // to 20. With no overlap the whole new width is drawn: first_col 121 shifted by 100 at width
    // 80 draws 21 to 100.
    if (n < width) {
        window_scroll(view_window(v), kScrollRight, 1, 1, view_height(v), width, n);
    } else {
        clear_window(v);
        to = from + width - 1;
    }
    // The new columns must be set before the band is drawn, as paint_band cuts it to the visible
    // ones.
    set_first_column(v, v.first_col - n);
    draw_column_band(v, window_top, from, to);
}

void shift_view_right(View& v, const TextPos& window_top, int n) {
    n = std::min(n, kLastColumn - v.last_col);
    if (n <= 0) return;
    const int width = view_width(v);
    int from = v.last_col + 1;
    int to = v.last_col + n;
    if (paint_waits()) {
        set_first_column(v, v.first_col + n);
        return;
    }
    // Mirrors the left shift: last_col 80 shifted by 8 draws 81 to 88.
    if (n < width) {
        window_scroll(view_window(v), kScrollLeft, 1, 1, view_height(v), width, n);
    } else {
        clear_window(v);
        from = v.first_col + n;
        to = from + width - 1;
    }
    set_first_column(v, v.first_col + n);
    draw_column_band(v, window_top, from, to);
}

void draw_typed_tail(View& v, const TextPos& cursor) {
    Window* w = view_window(v);
    const PendingInsert& pi = store_state().pending;
    int counter = v.col;
    window_goto(w, v.row, screen_col(v, counter));
    // What lies right of the window is not drawn at all.
    for (int32_t i = pi.insert_at; i <= pi.last && counter <= v.last_col;) {
        const std::span<const uint8_t> held(mem_at(pi.buffer + static_cast<uint32_t>(i)),
                                            static_cast<size_t>(pi.last - i + 1));
        // Gets all the remaining held bytes, since a character may take several, and the column it
        // starts in; ch.next and ch.size then lead to the next one.
        const CharCells ch = char_cells(held, counter);
        draw_cells(w, ch, counter, v.first_col, v.last_col);
        // After a held line end, the stored text belongs to the row below.
        if (ch.form == CellForm::kLineEnd) return;
        counter = ch.next;
        i += ch.size;
    }
    if (counter > v.last_col) return;
    TextPos p = cursor;
    LocalTrack track(&p);
    make_resident(&p);
    window_goto(w, v.row, screen_col(v, counter));
    hide_cursor();
    draw_line_segment(w, &p, counter, v.first_col, v.last_col);
    restore_cursor_kind();
}
