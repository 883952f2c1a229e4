// Format: the menu, and Indent, Undent and Paragraph over the lines of a
// range. Indent and Undent put text in through the PendingInsert, take it
// out with delete_span and turn a tab of an indentation into a blank with
// replace_span; Paragraph refills the range in host memory (reflow.h) and
// puts it back with one replace_span. The range's end is a named position,
// so every edit keeps it right.
#include "commands/format.h"

#include "commands/range.h"
#include "commands/reflow.h"
#include "editor/view.h"
#include "settings/setup_values.h"
#include "store/cells.h"
#include "store/edit.h"
#include "store/range_io.h"
#include "store/swap.h"
#include "store/textpos.h"
#include "ui/field.h"
#include "ui/menu.h"
#include "ui/window.h"

namespace {

constexpr int kMaxShift = 80;
constexpr int kMarkers = 8;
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

// The range's text, from the start of its first line, refilled in host
// memory and put in place with one replacement; the markers in it keep
// their characters as the edits one by one would have kept them.
void refill(const TextPos& start, const TextPos& end, ReflowText& f) {
    TextPos a = start;
    LocalTrack track_a(&a);
    to_line_start(&a);
    const uint32_t n = range_length(a, end);
    f.start = start.offset;
    f.text.resize(static_cast<size_t>(n) + 1);
    if (!read_range_host(a, n + 1, f.text.data())) return;
    const std::vector<uint8_t> old(f.text.begin(), f.text.end() - 1);
    int marked[kMarkers];
    int count = 0;
    for (int k = 0; k < kMarkers; ++k) {
        const TextPos& m = cur_pos(k);
        if (!is_set(m) || !pos_after(end, m) || pos_after(a, m)) continue;
        marked[count++] = k;
        f.marks.push_back(range_length(a, m));
    }
    reflow_text(f);
    if (f.text == old) return;
    if (!replace_span(&a, end, f.text.data(), static_cast<uint32_t>(f.text.size()))) return;
    for (int i = 0; i < count; ++i)
        cur_pos(marked[i]) = position_after(a, f.marks[static_cast<size_t>(i)]);
}

void paragraph(View& v, FormatRange& r) {
    Window* w = open_window(true, 6, 44, 4, 23, "PARAGRAPH", "H for help", kClassFileNames);
    wprint(w, 1, 2, "@c[%d]Left margin :", kSelHighlight);
    wprint(w, 2, 2, "Right margin:@c[%d]", kSelNormal);
    ReflowText f;
    f.right =
        setup().right_margin >= 1 && setup().right_margin <= kMaxMargin ? setup().right_margin : 65;
    if (!w || !ask_number(w, 1, 16, kMaxMargin, &f.left) ||
        !ask_number(w, 2, 16, kMaxMargin, &f.right)) {
        close_windows_to(r.menu);
        return;
    }
    if (!ask_format_range(8, "PARAGRAPH", r)) return;
    f.line_break = line_break(store_state().current_slot);
    refill(*r.start, *r.end, f);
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
