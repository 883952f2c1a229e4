// The drop-down insert. While it runs the window shows, from the top: the
// lines above, the cursor's line up to the insert point and the typed text,
// one blank row, the dropped part (the rest of the line, drawn from the
// insert start column), and the lines after it. Each Enter stores the typed
// line at Current, which always stands just before the dropped part; rub-outs
// into stored text are collected and deleted in one step.
#include "editor/dropdown.h"

#include <algorithm>

#include "editor/editor.h"
#include "editor/motion.h"
#include "editor/status_line.h"
#include "editor/typing.h"
#include "editor/view.h"
#include "platform/keyboard.h"
#include "platform/memory.h"
#include "settings/setup_values.h"
#include "store/cells.h"
#include "store/edit.h"
#include "store/swap.h"
#include "store/textpos.h"
#include "ui/help.h"
#include "ui/keycodes.h"
#include "ui/keys.h"
#include "ui/line_painter.h"
#include "ui/video.h"
#include "ui/window.h"

namespace {
// State of the running insert, shared by all the steps below. Its positions are registered with
// the store only while drop_down_insert runs.
DropDownState g_drop;

constexpr int kScrollStep = 8;  // columns a typed character past the edge scrolls

PendingInsert& held() {
    return store_state().pending;
}
TextPos& current() {
    return cur_pos(kCurrent);
}
TextPos& window_top() {
    return cur_pos(kWindowTop);
}
bool visible(const View& v, int col) {
    return col >= v.first_col && col <= v.last_col;
}

// A cursor column scrolled out of view parks the screen cursor in window column 1; otherwise
// h_offset turns the text column into a window column.
void place_cursor(const View& v) {
    window_goto(view_window(v), v.row, visible(v, v.col) ? v.col - v.h_offset : 1);
}

// Stores the held text at Current; false when the store refuses it. An LF typed first at the
// insert start, right after a stored CR, joins that CR into one line break. The test must come
// before the flush, which empties the buffer and moves Current.
bool flush_held() {
    DropDownState& g = g_drop;
    const PendingInsert& pi = held();
    const bool pairs = pi.last >= 0 && byte_at(pi.buffer) == kLf && pos_equal(current(), g.start) &&
                       current().offset == 0 && current().line > 0 && byte_before(current()) == kCr;
    if (pending_flush(&held(), &current()) == 0) return false;
    if (pairs) g.start_paired = true;
    return true;
}

// Takes the typed LF back out of the pair before the start.
void split_start_pair() {
    DropDownState& g = g_drop;
    if (!g.start_paired) return;
    // The flag goes down before the position test, so one pair is split at most once. A successful
    // split moves Current, and the start has to follow it.
    g.start_paired = false;
    if (!pos_equal(current(), g.start)) return;
    if (split_pair_before(&current())) g.start = current();
}

// n copies of c into the held text; a full buffer goes into the text first.
bool hold(uint8_t c, int n) {
    for (int i = 0; i < n; ++i) {
        // The second put is tried only after a successful flush. On false, some of the n copies
        // may already be held or stored; n of 0 or less holds nothing and succeeds.
        if (!pending_put(&held(), c, 1) && (!flush_held() || !pending_put(&held(), c, 1)))
            return false;
    }
    return true;
}

// A typed character's bytes into the held text, all of them or none.
bool hold_typed(const Typed& t) {
    PendingInsert& pi = held();
    if (pi.capacity - (pi.last + 1) < t.size && !flush_held()) return false;
    for (int i = 0; i < t.size; ++i) {
        if (!pending_put(&pi, t.bytes[i], 1)) return false;
    }
    return true;
}

std::span<const uint8_t> held_bytes(int32_t from, int32_t to) {
    return {mem_at(held().buffer + static_cast<uint32_t>(from)), static_cast<size_t>(to - from)};
}

void commit_rubout(View& v) {
    DropDownState& g = g_drop;
    if (!g.rubout_pending) return;
    g.rubout_pending = false;
    // A refusal has said why; the rows keep what they show until repainted.
    if (!pos_equal(current(), g.rubout_start)) (void)delete_span(&current(), g.rubout_start);
    place_cursor(v);
}

// ---- painting in the drop-down layout -----------------------------------

// Text columns from..to of every row: the lines above and the cursor's line
// up to the cursor from WindowTop on, the dropped part from Current.
void paint_band(View& v, int from, int to) {
    const DropDownState& g = g_drop;
    const Window* w = view_window(v);
    from = std::max<int>(from, v.first_col);
    to = std::min<int>(to, v.last_col);
    if (from > to) return;
    set_cursor_kind(kCursorHidden);
    TextPos p = window_top();
    LocalTrack track(&p);
    make_resident(&p);
    bool more = true;
    for (int i = 1; i <= view_height(v); ++i) {
        // The blank row is skipped without moving p. With the cursor on row 5, rows 1 to 5 use up
        // the lines from WindowTop, row 6 stays blank, row 7 is drawn from Current, and row 8 goes
        // on with the line p has reached.
        if (i == v.row + 1) continue;
        window_goto(w, i, from - v.h_offset);
        if (i == v.row + 2) {
            TextPos d = current();
            LocalTrack track_d(&d);
            make_resident(&d);
            draw_line_segment(w, &d, g.start_col, from, to);
        } else if (more) {
            // On the cursor's row drawing stops before the cursor, because the rest of that stored
            // line is the dropped part two rows below.
            const int last = i == v.row ? std::min<int>(v.col - 1, to) : to;
            more = draw_line_segment(w, &p, 1, from, last) != 0;
        }
    }
    restore_cursor_kind();
}

// The view shifted sideways; the typed text goes into the text first, so
// that every row is painted from stored text.
void shift_right(View& v, int n) {
    commit_rubout(v);
    flush_held();
    const int width = view_width(v);
    if (n <= 0 || width <= 0) return;
    int from = v.last_col + 1, to = v.last_col + n;
    if (n < width) {
        window_scroll(view_window(v), kScrollLeft, 1, 1, view_height(v), width, n);
    } else {
        window_goto(view_window(v), 1, 1);
        clear_to_window_end(view_window(v));
        from = v.first_col + n;
        to = from + width - 1;
    }
    set_first_column(v, v.first_col + n);
    paint_band(v, from, to);
}

void shift_left(View& v, int n) {
    commit_rubout(v);
    flush_held();
    const int width = view_width(v);
    n = std::min<int>(n, v.h_offset);
    if (n <= 0 || width <= 0) return;
    int from = v.first_col - n, to = v.first_col - 1;
    if (n < width) {
        window_scroll(view_window(v), kScrollRight, 1, 1, view_height(v), width, n);
    } else {
        window_goto(view_window(v), 1, 1);
        clear_to_window_end(view_window(v));
        to = from + width - 1;
    }
    set_first_column(v, v.first_col - n);
    paint_band(v, from, to);
}

// Window row r below the dropped part shows the (r - 3)th line after
// WindowTop's; the rows after a closed gap, the line r - row after Current's.
void paint_row(View& v, int r, TextPos p, int lines) {
    LocalTrack track(&p);
    make_resident(&p);
    to_line_start(&p);
    // When the text ends before the wanted line, the row is left as it stands, so callers scroll
    // or clear it first.
    for (int k = 0; k < lines; ++k) {
        if (!next_line(&p)) return;
    }
    draw_text_row(v, &p, r, 1);
    restore_cursor_kind();
}

void paint_bottom(View& v) {
    const int h = view_height(v);
    // Rows up to v.row + 2 belong to the cursor's line and the gap. Below them, 3 comes off the
    // row: one because rows count from 1, two for the blank row and the dropped part. Row 20 thus
    // shows the 17th line after WindowTop's.
    if (h >= v.row + 3) paint_row(v, h, window_top(), h - 3);
}

// ---- the steps --------------------------------------------------------------

void open_gap(View& v) {
    DropDownState& g = g_drop;
    Window* frame = editor().frame;
    wprint(frame, 1, 1, "@c[%d]INSERT:@c[%d] Enter text, then <Ins>@c[%d]", kSelBorder,
           kSelHighlight, kSelNormal);
    clear_to_line_end(frame);
    const int h = view_height(v);
    // A text that cannot scroll any further still ends the loop.
    for (int row = v.row; v.row >= h - 1; row = v.row) {
        scroll_lines_up(v, 1);
        if (v.row == row) break;
    }
    const Window* w = view_window(v);
    place_cursor(v);
    clear_to_line_end(w);
    if (v.row < h - 2) {
        window_scroll(w, kScrollDown, v.row + 1, 1, h, view_width(v), 2);
    } else {
        clear_to_window_end(w);
    }
    if (v.row + 2 <= h) {
        TextPos p = current();
        LocalTrack track(&p);
        draw_text_row(v, &p, v.row + 2, v.col);
        restore_cursor_kind();
    }
    if (setup().auto_indent) {
        TextPos p = current();
        LocalTrack track(&p);
        to_line_start(&p);
        g.indent_count = 0;
        while (!pos_equal(p, current()) && pos_byte(p) == kBlank && next_char(&p)) ++g.indent_count;
        g.in_indent = pos_equal(p, current());
    }
    g.start_col = v.col;
    g.start = current();
    g.rubout_pending = false;
}

// The last word wrap broke the stored line before the insert start: the
// start moves with its text onto the new line, and an abort will undo it.
void follow_wrap(const TextPos& at, uint16_t count) {
    DropDownState& g = g_drop;
    if (g.start.line != at.line || g.start.offset <= at.offset) return;
    const int blanks = count - line_break_size();
    g.start.offset = g.start.offset - at.offset - 1 + static_cast<uint32_t>(blanks);
    g.start.line += 1;
    if (!g.start.paged) g.start.addr += count - 1u;
    if (g.wrap_count == 0) {
        g.wrap_point = at;
        g.wrap_count = count;
    }
}

void wrap(View& v) {
    EditorState& e = editor();
    // Cleared first, so that a count left by an earlier wrap is not applied to the start again.
    e.wrap_count = 0;
    if (word_wrap(v) && e.wrap_count != 0) follow_wrap(e.wrap_point, e.wrap_count);
}

void type_char(View& v, const Typed& t) {
    DropDownState& g = g_drop;
    if (!hold_typed(t)) return;
    commit_rubout(v);
    const Window* w = view_window(v);
    const uint8_t c = t.bytes[0];
    if (past_margin(v)) {
        wrap(v);
    } else if (c != kLf) {
        // A typed LF is held but shows nothing, and the cursor stays.
        const CharCells ch = char_cells(std::span<const uint8_t>(t.bytes, t.size), v.col);
        if (visible(v, v.col)) {
            window_goto(w, v.row, v.col - v.h_offset);
            draw_cells(w, ch, v.col, v.first_col, v.last_col);
        }
        v.col = ch.next;
    }
    if (v.col > v.last_col) shift_right(v, kScrollStep);
    if (g.in_indent) {
        if (c == kBlank) {
            ++g.indent_count;
        } else {
            g.in_indent = false;
        }
    }
}

void tab(View& v) {
    DropDownState& g = g_drop;
    commit_rubout(v);
    const int t = next_column(kTab, v.col);
    if (!indents_with_tabs(store_state().current_slot)) {
        hold(kBlank, t - v.col);
        v.col = t;
        while (v.col > v.last_col) shift_right(v, 1);
    } else {
        v.col = t;
        if (t > v.last_col) shift_right(v, t - v.last_col + 1);
        hold(kTab, 1);
    }
    if (g.in_indent) g.indent_count = t - 1;
}

int held_width(int col) {
    const PendingInsert& pi = held();
    for (int32_t i = 0; i <= pi.last;) {
        const CharCells ch = char_cells(held_bytes(i, pi.last + 1), col);
        col = ch.next;
        i += ch.size;
    }
    return col;
}

// Joining the cursor's line to the one above: the rows close up.
void close_up_rows(View& v) {
    const Window* w = view_window(v);
    const int h = view_height(v), width = view_width(v);
    if (v.row <= 2 && (current().line != 0 || v.row == 1) && prev_line(&window_top())) {
        window_scroll(w, kScrollDown, 1, 1, 2, width, 1);
        paint_row(v, 1, window_top(), 0);
    } else if (v.row > 1) {
        --v.row;
        window_scroll(w, kScrollUp, v.row + 2, 1, h, width, 1);
        paint_bottom(v);
    }
}

// One character back; false when the insert start refused it.
bool rub_out_char(View& v) {
    DropDownState& g = g_drop;
    PendingInsert& pi = held();
    if (pi.last < 0 && !g.rubout_pending) {
        g.rubout_start = current();
        g.rubout_pending = true;
    }
    bool over_break = false;
    if (pi.last >= 0) {
        pi.insert_at = pi.last + 1;
        for (int n = last_char_size(held_bytes(0, pi.last + 1)); n > 0; --n) {
            (void)pending_back(&pi);  // over the last held character's bytes
            pending_delete(&pi);
        }
    } else if (pos_equal(current(), g.start) && g.start_paired) {
        commit_rubout(v);
        split_start_pair();
        over_break = true;
    } else if (pos_equal(current(), g.start)) {
        beep();
        return false;
    } else {
        over_break = current().offset == 0;
        prev_character(&current());
    }
    v.col = held_width(display_column(current()));
    if (over_break) {
        commit_rubout(v);
        g.in_indent = false;
        close_up_rows(v);
    } else if (g.in_indent) {
        g.indent_count = v.col - 1;
    }
    if (v.col < v.first_col) shift_left(v, std::max<int>(v.first_col - v.col, kScrollStep));
    if (v.col > v.last_col) shift_right(v, v.col - v.last_col + 1);
    if (visible(v, v.col)) wprint(view_window(v), v.row, v.col - v.h_offset, "  ");
    place_cursor(v);
    return true;
}

void rub_out_line(View& v) {
    while (v.col > 1) {
        // Stops at the insert start without the beep that rub_out_char would give there.
        if (held().last < 0 && !pos_after(current(), g_drop.start)) break;
        if (!rub_out_char(v)) break;
    }
}

// True while the line up to the cursor holds nothing but indentation: with indent_count 4, the
// cursor in column 5.
bool only_indentation(const View& v) {
    const DropDownState& g = g_drop;
    return setup().auto_indent && g.in_indent && v.col == g.indent_count + 1;
}

void new_line(View& v) {
    DropDownState& g = g_drop;
    if (only_indentation(v)) {
        const int keep = g.indent_count;
        rub_out_line(v);
        g.indent_count = keep;
    }
    commit_rubout(v);
    if (!hold(kCr, 1)) return;
    if (!flush_held()) {
        take_back_line_break();
        return;
    }
    const Window* w = view_window(v);
    if (visible(v, v.col)) {
        window_goto(w, v.row, v.col - v.h_offset);
        draw_char(w, kCr, v.col, v.first_col, v.last_col);
    }
    const int h = view_height(v);
    if (v.row < h - 2) {
        ++v.row;
        window_scroll(w, kScrollDown, v.row, 1, h, view_width(v), 1);
    } else {
        TextPos top = window_top();
        if (next_line(&top)) {
            window_top() = top;
            window_scroll(w, kScrollUp, 1, 1, v.row, view_width(v), 1);
        }
    }
    v.col = 1;
    if (v.h_offset > 0) shift_left(v, v.h_offset);
    if (setup().auto_indent && g.indent_count > 0) indent_fill(v, g.indent_count);
    g.in_indent = true;
}

void finish(View& v) {
    DropDownState& g = g_drop;
    if (only_indentation(v) && current().line != g.start.line) rub_out_line(v);
    commit_rubout(v);
    flush_held();
    {
        TextPos p = current();
        LocalTrack track(&p);
        draw_text_row(v, &p, v.row, v.col);
        restore_cursor_kind();
    }
    const Window* w = view_window(v);
    const int h = view_height(v);
    if (v.row < h - 2) {
        window_scroll(w, kScrollUp, v.row + 1, 1, h, view_width(v), 2);
    } else {
        window_goto(w, v.row + 1, 1);
        clear_to_window_end(w);
    }
    for (int r = std::max<int>(h - 1, v.row + 1); r <= h; ++r)
        paint_row(v, r, current(), r - v.row);
    g.done = true;
}

bool ask_abort() {
    Window* frame = editor().frame;
    wprint(frame, 1, 65, "@c[%d]ABORT(Y/N)? @c[%d]", kSelBorder, kSelNormal);
    const uint8_t k = ask_key(frame, 1, 77, "YN", false);
    window_goto(frame, 1, 65);
    clear_to_line_end(frame);
    return k == 'Y';
}

void abort_insert(View& v) {
    DropDownState& g = g_drop;
    commit_rubout(v);
    pending_clear(&held());
    // Painting may have paged either end out: delete_span brings them back.
    if (!pos_equal(g.start, current())) (void)delete_span(&g.start, current());
    current() = g.start;
    split_start_pair();
    if (g.wrap_count != 0) {
        TextPos a = g.wrap_point, b = g.wrap_point;
        LocalTrack track_a(&a), track_b(&b);
        advance_by(&b, g.wrap_count);
        // A blank the store refuses must not stay held for the cursor.
        if (delete_span(&a, b) && pending_put(&held(), kBlank, 1) && !pending_flush(&held(), &a))
            pending_clear(&held());
    }
    repaint_view(v, kSelNormal);
    g.done = true;
}

void help() {
    flush_held();
    set_cursor_kind(kCursorHidden);
    Window* w = show_help_page(4, 78, 2, 'I', "Drop-Down Insert", "<space> to continue");
    if (w) {
        get_command_key(w, 1, 1, nullptr);
        close_windows_to(w);
    }
    restore_cursor_kind();
}

void scroll_text_rows(View& v, bool up) {
    commit_rubout(v);
    flush_held();
    const Window* w = view_window(v);
    const int h = view_height(v);
    if (up && v.row > 2) {
        TextPos top = window_top();
        if (!next_line(&top)) return;
        window_top() = top;
        window_scroll(w, kScrollUp, 1, 1, h, view_width(v), 1);
        --v.row;
        paint_bottom(v);
    } else if (!up && !at_text_start(&window_top()) && v.row < h - 2) {
        prev_line(&window_top());
        window_scroll(w, kScrollDown, 1, 1, h, view_width(v), 1);
        paint_row(v, 1, window_top(), 0);
        ++v.row;
    }
}

// A key with no command: a character typed (beyond ASCII too), else a beep.
void type_key(View& v, uint8_t k) {
    uint32_t typed = 0;
    Typed t;
    if (k == KEY_NONE && take_typed_char(&typed)) {
        if (typed_character(typed, &t)) {
            type_char(v, t);
        } else {
            beep();
        }
    } else if (k == KEY_CTRL_Z || k > '~') {
        beep();
    } else {
        type_char(v, typed_key(k));
    }
}

uint8_t insert_key(uint8_t k) {
    if (k == KEY_KP_PLUS) return '+';
    if (k == KEY_KP_MINUS) return '-';
    // In graphics mode Ctrl-M is passed on unchanged instead of acting as Enter.
    if (k == KEY_CTRL_M && !editor().graphics) return KEY_ENTER;
    return k;
}

void act(View& v, uint8_t k) {
    switch (k) {
        case KEY_ENTER:
            new_line(v);
            break;
        case KEY_BACKSPACE:
        case KEY_LEFT:
            rub_out_char(v);
            break;
        case KEY_HOME:
            rub_out_line(v);
            break;
        case KEY_TAB:
            tab(v);
            break;
        case KEY_INS:
        case KEY_ALT_I:
            finish(v);
            break;
        case KEY_ESC:
            if (ask_abort()) abort_insert(v);
            break;
        case KEY_ALT_H:
            help();
            break;
        case KEY_ALT_T:
            set_graphics_mode(editor().graphics ? 0 : 1);
            break;
        case KEY_CTRL_HOME:
            commit_rubout(v);
            flush_held();
            if (v.first_col + 1 < v.col) shift_right(v, 1);
            break;
        case KEY_CTRL_END:
            commit_rubout(v);
            flush_held();
            if (v.h_offset > 0 && v.col < v.last_col - 1) shift_left(v, 1);
            break;
        case KEY_CTRL_PGUP:
            scroll_text_rows(v, true);
            break;
        case KEY_CTRL_PGDN:
            scroll_text_rows(v, false);
            break;
        default:
            type_key(v, k);
    }
}

}  // namespace

DropDownState& drop_down_state() {
    return g_drop;
}

void reset_drop_down() {
    g_drop = DropDownState{};
}

void drop_down_insert(View& v) {
    DropDownState& g = g_drop;
    g = DropDownState{};
    LocalTrack track_start(&g.start), track_rubout(&g.rubout_start), track_wrap(&g.wrap_point);
    editor().wrap_count = 0;
    open_gap(v);
    // The lines typed here are text: a paste is typed into them, a line end
    // of it as Enter.
    const PasteUse paste_before = keyboard_paste_use(PasteUse::kTypedLines);
    while (!g.done) {
        status_update(current().line, v.col);
        const uint8_t k = get_command_key(view_window(v), v.row, v.col - v.h_offset, nullptr);
        act(v, insert_key(k));
    }
    keyboard_paste_use(paste_before);
    pending_clear(&held());
}

void drop_down_command(View& v, int) {
    drop_down_insert(v);
}
