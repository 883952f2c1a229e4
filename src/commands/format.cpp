// Format: the menu, and Indent, Undent and Paragraph over the lines of a
// range. Text goes in through the PendingInsert, out with delete_span, and
// a tab of an indentation turns into a blank with replace_span; the range's
// end is a named position, so every edit keeps it right.
#include "commands/format.h"

#include "commands/range.h"
#include "editor/view.h"
#include "settings/setup_values.h"
#include "store/cells.h"
#include "store/edit.h"
#include "store/swap.h"
#include "store/textpos.h"
#include "ui/field.h"
#include "ui/menu.h"
#include "ui/window.h"

namespace {

constexpr int kMaxShift = 80;
constexpr int kMaxMargin = 999;

PendingInsert& pending() {
    return store_state().pending;
}

bool is_blank(uint8_t c) {
    return c == ' ' || c == '\t';
}

bool ends_line(const TextPos& p) {
    const uint8_t c = pos_byte(p);
    return is_eol(c) || c == kEot;
}

// n copies of c at p, p left after them; false when the store refused.
bool put_at(TextPos* p, uint8_t c, int n) {
    if (n <= 0) return true;
    PendingInsert& pi = pending();
    if (!pending_put(&pi, c, static_cast<uint16_t>(n))) return false;
    return pending_flush(&pi, p) != 0;
}

// The file's own line break, then n blanks, at p.
bool put_break_at(TextPos* p, int blanks) {
    PendingInsert& pi = pending();
    // pending_put makes a CR the file's line break.
    if (!pending_put(&pi, kCr, 1) || !pending_put(&pi, ' ', static_cast<uint16_t>(blanks))) {
        pending_clear(&pi);
        return false;
    }
    return pending_flush(&pi, p) != 0;
}

// The first line to work on: the start's own line only when the start is at
// its beginning. False when there is none.
bool first_line(TextPos* p) {
    return p->offset == 0 || next_line(p);
}

// The settled range, and the menu window every exit closes to.
struct FormatRange {
    Window* menu = nullptr;
    TextPos* start = nullptr;
    TextPos* end = nullptr;
};

// One number asked in a box of the Format menu; false after Esc.
bool ask_number(Window* w, int row, int col, int maximum, int* value) {
    window_goto(w, row, col);
    return edit_number(w, 1, maximum, value, false) == 1;
}

bool ask_format_range(int row, const char* name, FormatRange& r) {
    Window* prompt = nullptr;
    const int chosen =
        ask_range(row, 1, name, store_state().current_slot, &r.start, &r.end, 'F', &prompt);
    close_windows_to(r.menu);
    return chosen == 1;
}

// Indent's and Undent's question, in a box at row top, then the range
// prompt two rows below it; false when either ended with Esc.
bool ask_shift(int top, const char* name, FormatRange& r, int* n) {
    Window* w = open_window(true, top, 44, 3, 23, name, "H for help", kClassFileNames);
    wprint(w, 1, 2, "@c[%d]How Many Spaces? @c[%d]", kSelHighlight, kSelNormal);
    if (!w || !ask_number(w, 1, 19, kMaxShift, n)) {
        close_windows_to(r.menu);
        return false;
    }
    return ask_format_range(top + 2, name, r);
}

void finish(View& v, const FormatRange& r) {
    cur_pos(kCurrent) = *r.end;
    cur_pos(kWindowTop) = *r.end;
    make_current_resident();
    repaint_view(v, kSelNormal);
    pending_clear(&pending());
}

// ---- Indent ---------------------------------------------------------------

// Tabs from column 1 to the last tab stop at most n + 1, blanks from there
// to n + 1 (only blanks without tab conversion).
void indentation(int n, int* tabs, int* blanks) {
    *tabs = 0;
    *blanks = n;
    if (!indents_with_tabs(store_state().current_slot)) return;
    const uint16_t* stops = setup().tab_stops;
    int col = 1;
    // The table comes unchecked from TOQ.CFG: only ascending stops count.
    for (int i = 0; i < kTabStops && stops[i] > col && stops[i] <= n + 1; ++i) {
        ++*tabs;
        col = stops[i];
    }
    *blanks = n + 1 - col;
}

bool indent_line(TextPos* p, int tabs, int blanks) {
    if (!put_at(p, '\t', tabs)) return false;
    if (blanks == 0) return true;
    while (is_blank(pos_byte(*p))) next_char(p);
    if (ends_line(*p)) return true;
    return put_at(p, ' ', blanks);
}

void indent(View& v, FormatRange& r) {
    int n = 0;
    if (!ask_shift(5, "INDENT", r, &n)) return;
    // Tracked, as the insertions may page the start out; text that goes in at
    // a line start passes it, so it is taken back to that line's start.
    TextPos kept = *r.start;
    LocalTrack track_kept(&kept);
    const bool at_line_start = kept.offset == 0;
    int tabs = 0, blanks = 0;
    indentation(n, &tabs, &blanks);
    TextPos p = *r.start;
    LocalTrack track(&p);
    bool more = first_line(&p);
    while (more && pos_after(*r.end, p)) {
        if (!ends_line(p) && !indent_line(&p, tabs, blanks)) break;
        more = next_line(&p);
    }
    if (at_line_start) to_line_start(&kept);
    *r.start = kept;
    finish(v, r);
}

// ---- Undent -------------------------------------------------------------

// Moves the line starting at p n columns to the left (to column 1 at most).
bool undent_line(TextPos* p, int n) {
    TextPos w = *p;
    LocalTrack track_w(&w);
    int c = 1;
    while (is_blank(pos_byte(w))) {
        c = cells_at(w, c).next;
        next_char(&w);
    }
    const int target = c - n;
    // The last leading character that starts at or before the target, and
    // the blanks still needed after it.
    int col = 1;
    int r = 0;
    bool moved = false;
    while (!pos_equal(*p, w) && target >= col) {
        r = target - col;
        col = cells_at(*p, col).next;
        next_char(p);
        moved = true;
    }
    if (moved) prev_char(p);
    for (; r > 0 && pos_after(w, *p); --r) {
        const uint8_t blank = ' ';
        TextPos next = *p;
        next_char(&next);
        if (!replace_span(p, next, &blank, 1)) return false;
        next_char(p);
    }
    TextPos from = *p;
    if (!delete_span(&from, w)) return false;
    return put_at(p, ' ', r);
}

void undent(View& v, FormatRange& r) {
    int n = 0;
    if (!ask_shift(6, "UNDENT", r, &n)) return;
    TextPos p = *r.start;
    LocalTrack track(&p);
    bool more = first_line(&p);
    while (more && pos_after(*r.end, p)) {
        if (!undent_line(&p, n)) break;
        more = next_line(&p);
    }
    finish(v, r);
}

// ---- Paragraph ------------------------------------------------------------

struct Reflow {
    int left = 1;
    int right = 65;
    int k = 1;  // display column of p
    // No break point before p on its line: none is looked for again until
    // a blank has passed, so a huge line without blanks stays linear.
    bool unbreakable = false;
};

// Only blanks and tabs from the start of q's line up to q.
bool in_indentation(const TextPos& q) {
    TextPos s = q;
    LocalTrack track(&s);
    to_line_start(&s);
    while (!pos_equal(s, q)) {
        if (!is_blank(pos_byte(s))) return false;
        next_char(&s);
    }
    return true;
}

// Breaks the line at the last blank before p; a word with no blank before
// it (other than the line's indentation) stays where it is. False when the
// store refused.
bool break_line(TextPos* p, Reflow& f) {
    TextPos q = *p;
    LocalTrack track(&q);
    while (q.offset != 0 && pos_byte(q) != ' ') prev_character(&q);
    f.unbreakable = pos_byte(q) != ' ' || in_indentation(q);
    if (!f.unbreakable) {
        if (!put_break_at(&q, f.left > 2 ? f.left - 2 : 0)) return false;
        *p = q;
        if (f.left == 1) {
            TextPos next = q;
            next_char(&next);
            if (!delete_span(&q, next)) return false;
            *p = q;
        }
    }
    f.k = display_column(*p);
    return true;
}

// p on a line end inside the range: the next line joins the paragraph with
// one blank between, or the paragraph ends there. An empty line is never a
// soft line end, so runs of empty lines survive. False when the store refused.
bool soft_line_end(TextPos* p, const TextPos& end, Reflow& f) {
    if (p->offset == 0) return true;  // an empty line: left as it is
    TextPos q = *p;
    LocalTrack track(&q);
    next_char(&q);
    while (pos_after(end, q) && pos_byte(q) == ' ') next_char(&q);
    if (!pos_after(end, q) || ends_line(q)) {
        *p = q;
        f.k = display_column(*p);
        return true;
    }
    if (q.offset != 0 && byte_before(q) == ' ') prev_char(&q);
    const bool blank_before = byte_before(*p) == ' ';
    TextPos from = *p;
    if (!delete_span(&from, q)) return false;
    if (is_blank(pos_byte(*p)) || blank_before) return true;
    if (!put_at(p, ' ', 1)) return false;
    f.k += 1;
    return true;
}

void reflow(TextPos* p, const TextPos& end, Reflow& f) {
    while (pos_after(end, *p) && is_eol(pos_byte(*p))) next_char(p);
    f.k = display_column(*p);
    while (pos_after(end, *p)) {
        if (is_eol(pos_byte(*p))) {
            if (!soft_line_end(p, end, f)) return;
            if (!pos_after(end, *p)) return;
        }
        if (pos_byte(*p) == ' ') f.unbreakable = false;
        if (f.k > f.right && !f.unbreakable && !break_line(p, f)) return;
        const CharCells ch = cells_at(*p, f.k);
        f.k = ch.next;
        if (!step_over(p, ch)) return;
    }
}

void paragraph(View& v, FormatRange& r) {
    Window* w = open_window(true, 6, 44, 4, 23, "PARAGRAPH", "H for help", kClassFileNames);
    wprint(w, 1, 2, "@c[%d]Left margin :", kSelHighlight);
    wprint(w, 2, 2, "Right margin:@c[%d]", kSelNormal);
    Reflow f;
    f.right =
        setup().right_margin >= 1 && setup().right_margin <= kMaxMargin ? setup().right_margin : 65;
    if (!w || !ask_number(w, 1, 16, kMaxMargin, &f.left) ||
        !ask_number(w, 2, 16, kMaxMargin, &f.right)) {
        close_windows_to(r.menu);
        return;
    }
    if (!ask_format_range(8, "PARAGRAPH", r)) return;
    TextPos p = *r.start;
    LocalTrack track(&p);
    reflow(&p, *r.end, f);
    finish(v, r);
}

}  // namespace

void format_command(View& v, int) {
    FormatRange r;
    const int choice =
        popup_menu(3, 0, "FORMAT", "", "Indent,Undent,Paragraph,Help", 'I', 'F', &r.menu);
    if (choice == 1) {
        indent(v, r);
    } else if (choice == 2) {
        undent(v, r);
    } else if (choice == 3) {
        paragraph(v, r);
    } else {
        close_windows_to(r.menu);
    }
}
