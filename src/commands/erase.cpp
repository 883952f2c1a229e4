// Erase mode and the character deletions. In erase mode Current stays at the
// anchor; a working copy, the erase cursor, walks forward over the region
// (anchor up to the erase cursor), which is always exactly what is drawn in
// the highlight colour, and the View's row and column follow the erase
// cursor until the mode ends.
#include "commands/erase.h"

#include <algorithm>

#include "commands/copy_move.h"
#include "editor/deletion.h"
#include "editor/editor.h"
#include "editor/motion.h"
#include "editor/status_line.h"
#include "editor/view.h"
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

TextPos& current() {
    return cur_pos(kCurrent);
}
TextPos& window_top() {
    return cur_pos(kWindowTop);
}

bool visible(const View& v, int c) {
    return c >= v.first_col && c <= v.last_col;
}

// ---- character deletion ----------------------------------------------------

// The span has grown: the rest of the line without it, or, when it took a
// line end (and has been committed), every row from the cursor down.
void show_deletion(View& v, int full) {
    show_columns(v, window_top(), v.col, v.col);
    if (full) {
        draw_rows_from(v, current(), v.row, v.col);
    } else {
        redraw_line_tail(v, pending_deletion_end());
    }
}

// ---- erase mode ------------------------------------------------------------

struct Erase {
    View& v;
    Window* w;
    TextPos cursor;  // the erase cursor
    int anchor_col;

    const TextPos& anchor() const { return current(); }
    bool at_anchor() const { return pos_equal(cursor, anchor()) != 0; }
    uint8_t under() const { return pos_byte(cursor); }
    bool word_under() const { return is_word_char(cells_at(cursor, 1)); }
    bool at_end() { return at_text_end(&cursor) != 0; }
    bool in_region(const TextPos& p) const {
        return !pos_after(anchor(), p) && pos_after(cursor, p);
    }

    // The cells of the character under the erase cursor.
    void draw_under(int selector) {
        if (v.col > v.last_col) return;
        window_goto(w, v.row, std::max(v.col, v.first_col) - v.h_offset);
        set_attr(w, selector);
        draw_cells(w, cells_at(cursor, v.col), v.col, v.first_col, v.last_col);
        set_attr(w, kSelNormal);
    }

    // A whole row from its line start, the region's part highlighted.
    int paint_row(TextPos p, int row) {
        LocalTrack track(&p);
        make_resident(&p);
        set_cursor_kind(kCursorHidden);
        window_goto(w, row, 1);
        int col = 1;
        int more = 0;
        while (!at_text_end(&p)) {
            set_attr(w, in_region(p) ? kSelHighlight : kSelNormal);
            const CharCells c = cells_at(p, col);
            draw_cells(w, c, col, v.first_col, v.last_col);
            col = c.next;
            if (!step_over(&p, c)) break;
            if (p.offset == 0) {
                more = 1;
                break;
            }
        }
        set_attr(w, kSelNormal);
        clear_to_line_end(w);
        restore_cursor_kind();
        return more;
    }

    void paint_all_rows() {
        TextPos p = window_top();
        LocalTrack track(&p);
        for (int r = 1; r <= view_height(v); ++r) {
            if (!paint_row(p, r)) break;
            next_line(&p);
        }
    }

    // A sideways scroll paints the new columns plainly: give the region
    // its colour again.
    template <class Scroll>
    void scroll_sideways(Scroll scroll) {
        const int first = v.first_col;
        scroll();
        if (v.first_col != first) paint_all_rows();
    }

    void down_a_row() {
        if (v.row < view_height(v) - 1) {
            ++v.row;
        } else {
            scroll_text_up(v, &window_top(), cursor, v.row);
        }
    }

    void up_a_row() {
        if ((v.row <= 2 && cursor.line != 0) || v.row <= 1) {
            // The new top row may lie inside the region.
            if (scroll_text_down(v, &window_top())) paint_row(window_top(), 1);
        } else {
            --v.row;
        }
    }

    bool right_once() {
        const CharCells c = cells_at(cursor, v.col);
        if (!step_over(&cursor, c)) return false;
        v.col = c.next;
        if (cursor.offset == 0) {
            v.col = 1;
            down_a_row();
        }
        return true;
    }

    bool left_once() {
        if (at_anchor()) return false;
        const bool at_line_start = cursor.offset == 0;
        if (!prev_character(&cursor)) return false;
        const CharCells c = cells_at(cursor, v.col);
        if (at_line_start) {
            v.col = display_column(cursor);
            up_a_row();
        } else if (!fixed_cells(c)) {
            v.col = display_column(cursor);
        } else {
            v.col -= c.cells;
        }
        return true;
    }

    bool mark() {
        if (at_end()) return false;
        draw_under(kSelHighlight);
        return right_once();
    }

    bool unmark() {
        if (!left_once()) return false;
        draw_under(kSelNormal);
        return true;
    }

    void end() {
        while (!at_end() && !is_eol(under()) && mark()) {
        }
    }
    void home() {
        while (cursor.offset > 0 && unmark()) {
        }
    }
    void down() {
        end();
        if (!mark()) return;
        while (v.col < v.goal_col && !at_end() && !is_eol(under()) && mark()) {
        }
    }
    void up() {
        home();
        do {
            if (!unmark()) return;
        } while (v.col > v.goal_col);
    }
    void word_right() {
        if (!mark()) return;
        while (word_under() && mark()) {
        }
        while (!at_end() && !word_under() && mark()) {
        }
    }
    void word_left() {
        if (!unmark()) return;
        while (!word_under() && unmark()) {
        }
        while (word_under() && unmark()) {
        }
        if (!word_under()) mark();
    }
    void to_blank() {
        do {
            if (!mark()) return;
        } while (under() != ' ' && under() != '\t' && !is_eol(under()) && under() != kEot);
    }

    // The four scroll keys keep the anchor; a cursor pushed off the window
    // goes along, marking or unmarking as it goes.
    void view_right() {
        if (is_eol(under()) && v.col <= v.first_col) return;
        scroll_sideways([&] {
            shift_view_right(v, window_top(), 1);
            while (v.col <= v.first_col && !is_eol(under()) && mark()) {
            }
        });
    }
    void view_left() {
        if (v.h_offset == 0) return;
        scroll_sideways([&] {
            shift_view_left(v, window_top(), 1);
            while (v.col >= v.last_col && unmark()) {
            }
        });
    }
    void text_up() {
        TextPos next = window_top();
        {
            LocalTrack track(&next);
            if (at_text_end(&next) || !next_line(&next)) return;
        }
        while (v.row <= 2 && !at_end()) down();
        --v.row;
        scroll_text_up(v, &window_top(), cursor, v.row);
    }
    void text_down() {
        if (at_text_start(&window_top())) return;
        while (v.row >= view_height(v) - 1) {
            const int row = v.row;
            up();
            if (v.row == row) return;  // held at the anchor: the text stays
        }
        if (scroll_text_down(v, &window_top())) {
            ++v.row;
            paint_row(window_top(), 1);
        }
    }

    void right() { mark(); }
    void left() { unmark(); }
    void enter() {
        v.goal_col = 1;
        down();
    }

    void act(uint8_t key, int n);

    // Esc: back to the anchor with nothing deleted and no highlight left.
    void give_up() {
        const int row = v.row - (cursor.line - anchor().line);
        v.col = anchor_col;
        if (row < 1) {
            repaint_view(v, kSelNormal);
            return;
        }
        TextPos p = anchor();
        LocalTrack track(&p);
        to_line_start(&p);
        for (int r = row; r <= v.row; ++r) {
            if (!draw_text_row(v, &p, r, 1)) break;
        }
        restore_cursor_kind();
        v.row = row;
    }

    void erase_region() {
        if (at_anchor()) return;
        const int lines = cursor.line - anchor().line;
        v.row -= lines;
        // A refused deletion has said why; the rows are painted from the text.
        if (save_range_for_undelete(anchor(), cursor)) (void)delete_span(&current(), cursor);
        v.col = anchor_col;
        if (v.row > 1 && v.row < view_height(v) && visible(v, v.col)) {
            window_goto(w, v.row, v.col - v.h_offset);
            clear_to_line_end(w);
            if (lines == 0) {
                TextPos p = current();
                LocalTrack track(&p);
                draw_text_row(v, &p, v.row, v.col);
                restore_cursor_kind();
            } else {
                draw_rows_from(v, current(), v.row, v.col);
            }
        } else {
            repaint_view(v, kSelNormal);
        }
    }

    // The key that ended the mode.
    uint8_t run() {
        for (;;) {
            status_update(cursor.line, v.col);
            scroll_sideways([&] { show_columns(v, window_top(), v.col, v.col); });
            int n = 1;
            const uint8_t key = get_command_key(w, v.row, v.col - v.h_offset, &n);
            if (key == KEY_DEL || key == KEY_ALT_E || key == KEY_ESC) return key;
            act(key, n < 1 ? 1 : n);
        }
    }
};

struct EraseKey {
    uint8_t key;
    void (Erase::*run)();
    bool counted;     // done as many times as the keypad count says
    bool keeps_goal;  // vertical: the goal column stays
};

constexpr EraseKey kEraseKeys[] = {
    {KEY_RIGHT, &Erase::right, true, false},
    {KEY_LEFT, &Erase::left, true, false},
    {KEY_DOWN, &Erase::down, true, true},
    {KEY_ENTER, &Erase::enter, true, true},
    {KEY_UP, &Erase::up, true, true},
    {KEY_END, &Erase::end, false, false},
    {KEY_HOME, &Erase::home, false, false},
    {KEY_CTRL_RIGHT, &Erase::word_right, true, false},
    {KEY_CTRL_LEFT, &Erase::word_left, true, false},
    {KEY_TAB, &Erase::to_blank, false, false},
    {' ', &Erase::to_blank, false, false},
    {KEY_CTRL_HOME, &Erase::view_right, true, false},
    {KEY_CTRL_END, &Erase::view_left, true, false},
    {KEY_CTRL_PGUP, &Erase::text_up, true, true},
    {KEY_CTRL_PGDN, &Erase::text_down, true, true},
};

// PgUp, PgDn, Ins and every key not in the table beep.
void Erase::act(uint8_t key, int n) {
    for (const EraseKey& k : kEraseKeys) {
        if (k.key != key) continue;
        for (int i = 0; i < (k.counted ? n : 1); ++i) (this->*k.run)();
        if (!k.keeps_goal) v.goal_col = v.col;
        return;
    }
    beep();
}

}  // namespace

void delete_char_command(View& v, int /*count*/) {
    int full = 0;
    if (!extend_deletion_forward(&full)) {
        beep();
        return;
    }
    if (full) commit_pending_deletion(v);
    show_deletion(v, full);
}

void backspace_command(View& v, int count) {
    for (int i = 0; i < count; ++i) {
        if (at_text_start(&current())) {
            if (i == 0) beep();
            return;
        }
        TextPos old_start = current();
        LocalTrack track(&old_start);
        char_left(v, 1);
        int full = 0;
        extend_deletion_back(old_start, &full);
        if (full) commit_pending_deletion(v);
        show_deletion(v, full);
    }
}

void erase_command(View& v, int /*count*/) {
    Window* frame = editor().frame;
    wprint(frame, 1, 1, "ERASE:@c[%d] Move cursor, then <Del>@c[%d]", kSelHighlight, kSelNormal);
    clear_to_line_end(frame);
    make_current_resident();
    Erase e{v, view_window(v), current(), v.col};
    LocalTrack track(&e.cursor);
    v.goal_col = v.col;
    if (e.run() == KEY_ESC) {
        e.give_up();
    } else {
        e.erase_region();
    }
}
