// Cursor motion and Goto: each motion steps Current through the text and keeps
// the View's row and column in step, scrolling one row at the window edges and
// re-centring after long jumps. Only a motion that cannot start beeps.
#include "editor/motion.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "editor/editor.h"
#include "editor/view.h"
#include "store/cells.h"
#include "store/edit.h"
#include "store/swap.h"
#include "store/textpos.h"
#include "ui/field.h"
#include "ui/keys.h"
#include "ui/menu.h"
#include "ui/window.h"

namespace {

// Positions 0 to 7 of cur_pos are the markers; Goto walks them by this index.
constexpr int kMarkers = 8;
constexpr int kFirstLine = 1;
constexpr int kGotoWidth = 28;  // the box's columns for five digits

TextPos& current() {
    return cur_pos(kCurrent);
}
TextPos& window_top() {
    return cur_pos(kWindowTop);
}
uint8_t under_cursor() {
    return pos_byte(current());
}

// The column passed is a plain 1, because only the kind of character matters here, not where it
// stands on the row.
bool word_char_under_cursor() {
    return is_word_char(cells_at(current(), 1));
}

// One line of context stays below the cursor: row H is never used.
void down_a_row(View& v) {
    // In a 20-row view the cursor can go down to row 19; from there the text scrolls and the row
    // number stays.
    if (v.row < view_height(v) - 1) {
        ++v.row;
    } else {
        scroll_text_up(v, &window_top(), current(), v.row);
    }
}

// Current has just moved to an earlier line. Row 1 is for line 0 only.
void up_a_row(View& v) {
    if ((v.row <= 2 && current().line != 0) || v.row <= 1) {
        scroll_text_down(v, &window_top());
    } else {
        --v.row;
    }
}

// A motion repeated n times, painted once; only a first repetition that
// fails beeps.
template <class Step>
void repeat(View& v, int n, Step step) {
    if (n < 1) n = 1;
    PaintOnce once(v, n > 1);
    for (int i = 0; i < n; ++i) {
        if (!step()) {
            // A later failure ends the motion quietly and keeps the distance already covered.
            if (i == 0) beep();
            return;
        }
    }
}

bool right_once(View& v) {
    TextPos& c = current();
    // Measured before the step, while Current is still on the character: ch.next is the column
    // after it, counted from v.col.
    const CharCells ch = cells_at(c, v.col);
    if (!step_over(&c, ch)) return false;
    v.col = ch.next;
    // Offset 0 after a step forward means a line end was crossed.
    if (c.offset == 0) {
        v.col = 1;
        down_a_row(v);
    }
    return true;
}

bool left_once(View& v) {
    TextPos& c = current();
    // Must be read before prev_character, which changes the offset.
    const bool at_line_start = c.offset == 0;
    if (!prev_character(&c)) return false;
    if (at_line_start) {
        // Current is now at the end of the earlier line, whose column nothing here has counted, so
        // it is worked out from the text.
        v.col = display_column(c);
        up_a_row(v);
        return true;
    }
    // v.col is still the column to the right of the character. Its cells can be subtracted only if
    // their number does not depend on the column; otherwise the column is worked out afresh.
    const CharCells ch = cells_at(c, v.col);
    if (fixed_cells(ch)) {
        v.col -= ch.cells;
    } else {
        v.col = display_column(c);
    }
    return true;
}

bool line_up_once(View& v) {
    // Set before the attempt, so the column is 1 even when there is no earlier line.
    v.col = 1;
    if (!prev_line(&current())) return false;
    up_a_row(v);
    goal_step(v);
    return true;
}

// Without a next line Current goes to the end of the last line.
bool line_down_step(View& v) {
    if (!next_line(&current())) {
        v.col = display_column(current());
        return false;
    }
    down_a_row(v);
    v.col = 1;
    return true;
}

bool word_right_once(View& v) {
    // The first loop leaves the word, the second crosses the gap to the next one. In "ab  cd" from
    // the a, the first stops on the space after b and the second on the c.
    do {
        if (!right_once(v)) break;
    } while (word_char_under_cursor());
    if (at_text_end(&current())) return false;
    do {
        if (!right_once(v)) break;
    } while (!word_char_under_cursor() && !at_text_end(&current()));
    return true;
}

bool word_left_once(View& v) {
    // Goes back to a word character, then on past the word's first letter to the character before
    // it, and finally one step right. In "ab cd" from behind the d, it reaches the space and ends
    // on the c.
    do {
        if (!left_once(v)) break;
    } while (!word_char_under_cursor() && !at_text_start(&current()));
    while (word_char_under_cursor() && !at_text_start(&current())) left_once(v);
    // At the start of the text no character was passed in front of the word, so the step right
    // must not happen.
    if (at_text_start(&current())) return false;
    right_once(v);
    return true;
}

// The line one further down exists (WindowTop then stays on a line start).
bool has_next_line(const TextPos& p) {
    TextPos q = p;
    LocalTrack track(&q);
    return next_line(&q) != 0;
}

void make_item(char* out, int size, int marker, uint32_t line) {
    std::snprintf(out, static_cast<size_t>(size), "%c%7u,", '1' + marker, line + 1u);
}

}  // namespace

void goal_step(View& v) {
    // Stops at the first column at or past the goal, so a character of several cells can
    // overshoot: from column 4 with goal 5, three cells lead to column 7. On a shorter line it
    // stops at the line end, and goal_col itself is left alone for the next line.
    while (v.col < v.goal_col) {
        if (at_text_end(&current()) || is_eol(under_cursor())) return;
        right_once(v);
    }
}

void char_right(View& v, int n) {
    make_current_resident();
    repeat(v, n, [&] { return right_once(v); });
}

void char_left(View& v, int n) {
    make_current_resident();
    repeat(v, n, [&] { return left_once(v); });
}

void word_right(View& v, int n) {
    make_current_resident();
    repeat(v, n, [&] { return word_right_once(v); });
}

void word_left(View& v, int n) {
    make_current_resident();
    repeat(v, n, [&] { return word_left_once(v); });
}

void line_up(View& v, int n) {
    make_current_resident();
    repeat(v, n, [&] { return line_up_once(v); });
}

void line_down(View& v, int n) {
    make_current_resident();
    if (n < 1) n = 1;
    PaintOnce once(v, n > 1);
    for (int i = 0; i < n; ++i) {
        if (!line_down_step(v)) {
            if (i == 0) beep();
            return;
        }
    }
    // Needed once, on the last line reached. After a failed step it is skipped, as line_down_step
    // has already put the column at the end of the text.
    goal_step(v);
}

void page_down(View& v, int n) {
    make_current_resident();
    TextPos& c = current();
    if (at_text_end(&c)) {
        beep();
        return;
    }
    // Each count is a full window height: n = 2 in a 20-row view goes 40 lines, or fewer if the
    // text ends first.
    const long lines = static_cast<long>(n < 1 ? 1 : n) * view_height(v);
    for (long i = 0; i < lines; ++i) {
        if (!next_line(&c)) break;
    }
    v.col = 1;
    goal_step(v);
    // The loop above moved Current without keeping v.row in step, so the view has to be placed
    // anew around it.
    repaint_centred(v, &window_top(), &c);
}

void page_up(View& v, int n) {
    make_current_resident();
    TextPos& c = current();
    if (at_text_start(&c)) {
        beep();
        return;
    }
    const long lines = static_cast<long>(n < 1 ? 1 : n) * view_height(v);
    for (long i = 0; i < lines; ++i) {
        if (!prev_line(&c)) break;
    }
    v.col = 1;
    goal_step(v);
    repaint_centred(v, &window_top(), &c);
}

void line_start(View& v) {
    make_current_resident();
    to_line_start(&current());
    v.col = 1;
}

void line_end(View& v) {
    make_current_resident();
    // The end is found on a copy, so that Current can then walk there with right_once, which
    // counts the column on the way.
    TextPos end = current();
    {
        LocalTrack track(&end);
        to_line_end(&end);
    }
    // Whole characters up to the line's end, whatever their bytes.
    const auto line = end.line;
    while (current().line == line && current().offset < end.offset) {
        if (!right_once(v)) break;
    }
}

void next_blank(View& v) {
    make_current_resident();
    for (;;) {
        // The step comes before the test, so a cursor already on a blank moves on to the next one.
        if (!right_once(v)) return;
        const uint8_t c = under_cursor();
        if (c == ' ' || is_eol(c) || c == '\t' || c == kEot) return;
    }
}

void scroll_view_right(View& v, int n) {
    make_current_resident();
    if (n < 1) n = 1;
    PaintOnce once(v, n > 1);
    for (int i = 0; i < n; ++i) {
        // At the left edge on a line end, the cursor has no character to its right on this line to
        // move along with the view.
        if (is_eol(under_cursor()) && v.col <= v.first_col) continue;
        shift_view_right(v, window_top(), 1);
        // The cursor is pulled along until it is right of first_col or meets the line end.
        while (v.col <= v.first_col && !is_eol(under_cursor())) {
            if (!right_once(v)) break;
        }
    }
}

void scroll_view_left(View& v, int n) {
    make_current_resident();
    if (n < 1) n = 1;
    PaintOnce once(v, n > 1);
    for (int i = 0; i < n; ++i) {
        if (v.h_offset == 0) continue;
        shift_view_left(v, window_top(), 1);
        while (v.col >= v.last_col) {
            if (!left_once(v)) break;
        }
    }
}

void scroll_lines_up(View& v, int n) {
    make_current_resident();
    if (n < 1) n = 1;
    PaintOnce once(v, n > 1);
    for (int i = 0; i < n; ++i) {
        // A WindowTop on the last line has nowhere to go: the text stays.
        if (at_text_end(&window_top()) || !has_next_line(window_top())) continue;
        // Rows 1 and 2 are too near the top to lose a row, so the cursor first goes down a line:
        // from row 2 to 3, and back to 2 by the decrement below.
        while (v.row <= 2 && !at_text_end(&current())) {
            if (line_down_step(v)) goal_step(v);
        }
        // Lowered before the call, which is given the row Current has once the text has moved.
        --v.row;
        scroll_text_up(v, &window_top(), current(), v.row);
    }
}

void scroll_lines_down(View& v, int n) {
    make_current_resident();
    if (n < 1) n = 1;
    PaintOnce once(v, n > 1);
    for (int i = 0; i < n; ++i) {
        if (at_text_start(&window_top())) continue;
        // Makes room for the row added below: in a 20-row view, row 19 becomes 18 first and ends
        // as 19 again.
        while (v.row >= view_height(v) - 1) {
            if (!line_up_once(v)) break;
        }
        // The row follows only if the text really moved.
        if (scroll_text_down(v, &window_top())) ++v.row;
    }
}

void goto_command(View& v) {
    // "Top,Bottom,Line #," then one 8-character item per set marker, "Help".
    char items[128] = "Top,Bottom,Line #,";
    int marker_of_item[kMarkers] = {};
    int markers = 0;
    for (int m = 0; m < kMarkers; ++m) {
        const TextPos& p = cur_pos(m);
        if (!is_set(p)) continue;
        char item[16];
        make_item(item, sizeof item, m, p.line);
        // The buffer holds all eight markers even with ten-digit line numbers: 18 + 8 * 12 + 4 =
        // 118 characters.
        std::strncat(items, item, sizeof items - std::strlen(items) - 1);
        // Unset markers get no item, so menu places and marker numbers differ. With markers 0 and
        // 3 set, choice 5 is entry 1, marker 3.
        marker_of_item[markers++] = m;
    }
    std::strncat(items, "Help", sizeof items - std::strlen(items) - 1);

    Window* menu = nullptr;
    const int choice = popup_menu(3, 0, "GOTO", "", items, 'T', 'G', &menu);
    if (choice == 1) {
        current() = cur_pos(kTop);
    } else if (choice == 2) {
        current() = cur_pos(kBottom);
    } else if (choice == 3) {
        goto_line(v);
    } else if (choice >= 4 && choice < 4 + markers) {
        current() = cur_pos(marker_of_item[choice - 4]);
    }
    close_windows_to(menu);
    // The branches above may only have assigned a position, so its text is made resident before
    // WindowTop copies it and the view is painted.
    make_current_resident();
    window_top() = current();
    repaint_view(v, kSelNormal);
}

void goto_line(View&) {
    // The field has the digits of the last line, at least five; any number
    // it holds is taken, one past the last line as the last.
    const uint64_t lines = uint64_t{cur_pos(kBottom).line} + 1;
    // Each further digit widens the box by one column: 250000 lines raise top to 999999 and the
    // width to 29.
    uint64_t top = 99999;
    int width = kGotoWidth;
    for (; lines > top; top = top * 10 + 9) width += 1;
    // The number field works with int, so the limit is capped there.
    const int last = static_cast<int>(std::min<uint64_t>(top, INT_MAX));
    Window* w = open_window(true, 7, 38, 3, width, "Goto Line", "", kClassQuestion);
    if (!w) return;
    wprint(w, 1, 2, "@c[%d]Enter line number: @c[%d]", kSelHighlight, kSelNormal);
    int number = 0;
    if (edit_number(w, kFirstLine, last, &number, false) != 1) {
        close_window(w);
        return;
    }
    move_to_line(number);
    close_window(w);
}

void move_to_line(long number) {
    make_current_resident();
    // The number typed counts from 1, stored lines from 0: 12 becomes 11.
    const long target = std::clamp<long>(number - 1, 0, UINT32_MAX);
    to_line(&current(), static_cast<uint32_t>(target));
}

void start_at_line(View& v, long number) {
    if (number <= 1) return;
    move_to_line(number);
    window_top() = current();
    repaint_view(v, kSelNormal);
}
