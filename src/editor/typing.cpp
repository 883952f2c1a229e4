// Typing: characters into the PendingInsert (insert mode, and line ends in
// overwrite mode) or straight over a stored byte, word wrap at the right
// margin, indentation of new lines, breaking and opening lines. Nothing is
// ever put past the PendingInsert's capacity: when it is full it is flushed
// first, into the text where the held characters belong.
#include "editor/typing.h"

#include <algorithm>
#include <cstdint>

#include "editor/editor.h"
#include "editor/view.h"
#include "settings/setup_values.h"
#include "store/cells.h"
#include "store/edit.h"
#include "store/span.h"
#include "store/swap.h"
#include "store/textpos.h"
#include "store/undo.h"
#include "ui/line_painter.h"
#include "ui/video.h"
#include "ui/window.h"

namespace {

constexpr uint8_t kGraphicsBit = 0x80;
// The setup menu's range; a stored value outside it (the file is read
// unchecked) would wrap at every blank or never.
constexpr int kMarginMin = 11;
constexpr int kMarginMax = 230;

PendingInsert& held() {
    return store_state().pending;
}
TextPos& current() {
    return cur_pos(kCurrent);
}
uint8_t held_byte(int32_t i) {
    return byte_at(held().buffer + static_cast<uint32_t>(i));
}

bool wrap_on() {
    return setup().word_wrap != 0;
}
bool indent_on() {
    return setup().auto_indent != 0;
}
bool tabs_as_spaces() {
    return !indents_with_tabs(store_state().current_slot);
}
int right_margin() {
    return std::clamp<int>(setup().right_margin, kMarginMin, kMarginMax);
}

bool flush_at(TextPos* d) {
    return pending_flush(&held(), d) != 0;
}

// Puts n copies of c at the insertion point. Whenever the buffer cannot take
// the next one (a CR stands for the line break, maybe two bytes), what it holds goes into
// the text at d first: d must be where the held characters belong. 0 when
// such a flush failed (its message has been shown).
int put_chars(uint8_t c, uint32_t n, TextPos* d) {
    PendingInsert& pi = held();
    const int32_t size = c == kCr ? line_break_size() : 1;
    while (n > 0) {
        int32_t room = pi.capacity - (pi.last + 1);
        if (room < size) {
            if (!flush_at(d)) return 0;
            room = pi.capacity - (pi.last + 1);
            if (room < size) return 0;
        }
        const uint32_t k = std::min<uint32_t>({n, static_cast<uint32_t>(room / size), 0xFFFF});
        if (!pending_put(&pi, c, static_cast<uint16_t>(k))) return 0;
        n -= k;
    }
    return 1;
}

// A typed character's bytes at the insertion point, all or none: a buffer
// without room for them goes into the text at d first.
int put_typed(const Typed& t, TextPos* d) {
    PendingInsert& pi = held();
    if (pi.capacity - (pi.last + 1) < t.size && !flush_at(d)) return 0;
    for (int i = 0; i < t.size; ++i) {
        if (!pending_put(&pi, t.bytes[i], 1)) return 0;
    }
    return 1;
}

CharCells typed_cells(const Typed& t, int col) {
    return char_cells(std::span<const uint8_t>(t.bytes, t.size), col);
}

// A line break into the text at Current; when it cannot go in, none is held.
bool put_line_break() {
    TextPos& cur = current();
    if (!put_chars(kCr, 1, &cur)) return false;
    if (flush_at(&cur)) return true;
    take_back_line_break();
    return false;
}

// Screen cursor to text column c of window row r; false when c is not shown.
bool goto_column(const View& v, int r, int c) {
    if (c < v.first_col || c > v.last_col) return false;
    window_goto(view_window(v), r, c - v.h_offset);
    return true;
}

// A row's line now ends at text column c: the eoln symbol there, nothing after.
void end_row_at(const View& v, int r, int c) {
    const Window* w = view_window(v);
    if (c > v.last_col) return;
    if (goto_column(v, r, c)) {
        draw_char(w, kCr, c, v.first_col, v.last_col);
    } else {
        window_goto(w, r, 1);
    }
    clear_to_line_end(w);
}

// A new line follows the cursor row: open an empty row below it, or scroll
// the rows above up when the cursor is near the bottom.
void open_row_below(View& v) {
    const Window* w = view_window(v);
    const int height = view_height(v);
    if (v.row < height - 2) {
        ++v.row;
        window_scroll(w, kScrollDown, v.row, 1, height, view_width(v), 1);
        return;
    }
    TextPos top = cur_pos(kWindowTop);
    if (next_line(&top)) {
        cur_pos(kWindowTop) = top;
        window_scroll(w, kScrollUp, 1, 1, v.row, view_width(v), 1);
    }
}

// The stored part of the cursor's line, from its start to the cursor.
struct LineHead {
    int lead_blanks = 0;      // blanks before its first other character
    bool all_blanks = true;   // nothing but blanks before the cursor
    bool all_spacing = true;  // nothing but blanks and tabs before the cursor
    bool has_break = false;
    uint16_t break_offset = 0;  // of the last blank after the first word
};

LineHead read_line_head(const TextPos& cursor) {
    LineHead h;
    TextPos p = cursor;
    LocalTrack track(&p);
    to_line_start(&p);
    while (p.line == cursor.line && p.offset < cursor.offset) {
        const uint8_t b = pos_byte(p);
        if (b == kBlank && !h.all_spacing) {
            h.has_break = true;
            h.break_offset = p.offset;
        }
        if (b != kBlank) h.all_blanks = false;
        if (h.all_blanks) ++h.lead_blanks;
        if (b != kBlank && b != kTab) h.all_spacing = false;
        if (!next_char(&p)) break;
    }
    return h;
}

int indentation(const LineHead& h) {
    if (!indent_on()) return 0;
    int n = h.lead_blanks;
    if (h.all_blanks) {
        const PendingInsert& pi = held();
        for (int32_t i = 0; i < pi.insert_at && held_byte(i) == kBlank; ++i) ++n;
    }
    return n;
}

// The last blank of the held characters that follows a word, or -1. Blanks of
// the indentation are no break points: breaking there would only push the
// same over-long word down again and again.
int32_t held_break(const LineHead& h) {
    const PendingInsert& pi = held();
    int32_t first_word = 0;
    if (h.all_spacing) {
        while (first_word <= pi.last &&
               (held_byte(first_word) == kBlank || held_byte(first_word) == kTab)) {
            ++first_word;
        }
    }
    for (int32_t i = pi.last; i > first_word; --i) {
        if (held_byte(i) == kBlank) return i;
    }
    if (!h.all_spacing && pi.last >= 0 && held_byte(0) == kBlank) return 0;
    return -1;
}

// The blank at held index i becomes a line break and n blanks; all of it is
// flushed at Current. Room has been checked. On failure nothing changes.
int wrap_held(int32_t i, int n) {
    PendingInsert& pi = held();
    pi.insert_at = i;
    pending_delete(&pi);
    (void)pending_put(&pi, kCr, 1);
    (void)pending_put(&pi, kBlank, static_cast<uint16_t>(n));
    pi.insert_at = pi.last + 1;
    if (flush_at(&current())) return 1;
    pi.insert_at = i;
    for (int k = 0; k < n + line_break_size(); ++k) pending_delete(&pi);
    (void)pending_put(&pi, kBlank, 1);
    pi.insert_at = pi.last + 1;
    return 0;
}

// The blank lies in the stored line: flush what is held, then put a line
// break and n blanks before the blank and delete the blank.
int wrap_stored(View& v, const LineHead& h, int n) {
    PendingInsert& pi = held();
    pi.insert_at = pi.last + 1;
    if (!h.has_break) return 0;
    // Found again from the cursor: paging may have moved it since.
    TextPos at = current();
    LocalTrack track(&at);
    while (at.offset > h.break_offset && prev_char(&at)) {
    }
    if (!flush_at(&current())) return 0;
    EditorState& e = editor();
    e.wrap_point = at;
    e.wrap_count = static_cast<uint16_t>(std::min(n + line_break_size(), 0xFFFF));
    if (!put_chars(kCr, 1, &at) || !put_chars(kBlank, static_cast<uint32_t>(n), &at) ||
        !flush_at(&at)) {
        // Out of room part way: what went in stays; the rest is not typed text.
        pending_clear(&pi);
        repaint_view(v, kSelNormal);
        return 0;
    }
    TextPos after = at;
    next_char(&after);
    // The break is made; a blank the store keeps (its message says why) stays.
    (void)delete_span(&at, after);
    return 1;
}

// The screen after a break: the broken line ends on its row, the new line
// gets a row of its own, and its part before the cursor is painted.
void show_wrap(View& v) {
    TextPos& cur = current();
    TextPos p = cur;
    LocalTrack track(&p);
    to_line_start(&p);
    TextPos line_end = p;
    prev_char(&line_end);
    end_row_at(v, v.row, display_column(line_end));
    open_row_below(v);
    make_resident(&cur);
    v.col = display_column(cur);
    // A view scrolled far right would leave the cursor left of the window.
    if (v.col <= v.first_col && v.h_offset > 0) show_columns(v, cur_pos(kWindowTop), v.col, v.col);
    const Window* w = view_window(v);
    window_goto(w, v.row, 1);
    make_resident(&p);
    draw_line_segment(w, &p, 1, v.first_col, v.col - 1);
    goto_column(v, v.row, v.col);
}

// Word wrap's break is an undo step of its own, between the typing before
// it and the typing after it.
int wrap_step(View& v) {
    if (!flush_at(&current())) return 0;
    next_step();
    const int broke = word_wrap(v);
    next_step();
    return broke;
}

// The stored character d at Current becomes t, and Current steps past it.
// False when the store refused (its message shown).
bool put_over(const Typed& t, const CharCells& d) {
    TextPos& cur = current();
    TextPos end = cur;
    step_over(&end, d);
    if (!replace_span(&cur, end, t.bytes, t.size)) return false;
    for (int i = 0; i < t.size; ++i) next_char(&cur);
    return true;
}

// The stored character under the cursor becomes t.
void replace_char(View& v, const Typed& t, const CharCells& d) {
    TextPos& cur = current();
    if (make_resident(&cur) == kPageFailed) return;
    TextPos at = cur;
    LocalTrack track(&at);
    if (!put_over(t, d)) return;
    const Window* w = view_window(v);
    const CharCells c = typed_cells(t, v.col);
    if (fixed_cells(d) && fixed_cells(c) && d.cells == c.cells) {
        if (past_margin(v) && wrap_step(v)) {
            TextPos p = cur;
            draw_text_row(v, &p, v.row, v.col);
            return;
        }
        if (goto_column(v, v.row, v.col)) draw_cells(w, c, v.col, v.first_col, v.last_col);
        v.col = c.next;
        return;
    }
    // A tab, a control character or a wide one changes the widths: the rest
    // of the row moves.
    make_resident(&at);
    draw_text_row(v, &at, v.row, v.col);
    clear_to_line_end(w);
    v.col = c.next;
}

// At a line end or the end of the text overwriting extends the line.
void extend_line(View& v, const Typed& t, const CharCells& d) {
    if (past_margin(v)) wrap_step(v);
    TextPos& cur = current();
    if (!put_typed(t, &cur)) return;
    const Window* w = view_window(v);
    const CharCells c = typed_cells(t, v.col);
    if (goto_column(v, v.row, v.col)) {
        const int after = draw_cells(w, c, v.col, v.first_col, v.last_col);
        if (d.form == CellForm::kLineEnd) draw_char(w, kCr, after, v.first_col, v.last_col);
    }
    v.col = c.next;
}

// Auto indent after a line break: the indentation of the line above, which
// is emptied when it holds nothing else.
void indent_from_above(View& v) {
    TextPos p = current();
    LocalTrack track_p(&p);
    if (!prev_line(&p)) return;
    TextPos start = p;
    LocalTrack track_start(&start);
    int col = 1;
    for (uint8_t b = pos_byte(p); b == kBlank || b == kTab; b = pos_byte(p)) {
        col = next_column(b, col);
        if (!next_char(&p)) break;
    }
    if (is_eol(pos_byte(p)) && !pos_equal(start, p) && delete_span(&start, p) && v.row > 1) {
        end_row_at(v, v.row - 1, 1);
    }
    if (col > 1) indent_fill(v, col - 1);
}

}  // namespace

Typed typed_key(uint8_t key) {
    Typed t;
    const uint8_t b = editor().graphics ? static_cast<uint8_t>(key | kGraphicsBit) : key;
    if (b >= 0x80 && utf8_text()) {
        t.size = static_cast<uint8_t>(utf8_encode(cp437_code_point(b), t.bytes));
    } else {
        t.bytes[0] = b;
        t.size = 1;
    }
    return t;
}

bool typed_character(uint32_t code_point, Typed* out) {
    *out = Typed{};
    if (code_point > kMaxCodePoint) return false;
    if (utf8_text()) {
        out->size = static_cast<uint8_t>(utf8_encode(code_point, out->bytes));
        return true;
    }
    out->size = 1;
    return cp437_byte(code_point, out->bytes);
}

bool past_margin(const View& v) {
    return wrap_on() && v.col > right_margin();
}

int line_break_size() {
    return line_break(store_state().current_slot).size;
}

void take_back_line_break() {
    PendingInsert& pi = held();
    for (int i = 0; i < line_break_size() && pending_back(&pi); ++i) pending_delete(&pi);
}

void type_insert(View& v, const Typed& t) {
    if (t.size == 0) return;
    if (past_margin(v)) wrap_step(v);
    const CharCells c = typed_cells(t, v.col);
    TextPos& cur = current();
    const bool spaces = t.size == 1 && t.bytes[0] == kTab && tabs_as_spaces();
    if (spaces) {
        if (!put_chars(kBlank, static_cast<uint32_t>(std::max(c.next - v.col, 0)), &cur)) return;
    } else if (!put_typed(t, &cur)) {
        return;
    }
    if (goto_column(v, v.row, v.col)) draw_cells(view_window(v), c, v.col, v.first_col, v.last_col);
    v.col = c.next;
    draw_typed_tail(v, cur);
    // The sideways scroll before the next key paints from stored text.
    if (v.col >= v.last_col) flush_at(&cur);
}

void type_overwrite(View& v, const Typed& t) {
    if (t.size == 0) return;
    PendingInsert& pi = held();
    TextPos& cur = current();
    if (pi.insert_at <= pi.last && !flush_at(&cur)) return;
    make_resident(&cur);
    const CharCells d = cells_at(cur, v.col);
    if (d.form == CellForm::kLineEnd || d.form == CellForm::kHidden) {
        extend_line(v, t, d);
        return;
    }
    // Held characters go in at Current, which is about to step past d.
    if (pi.last >= 0 && !flush_at(&cur)) return;
    replace_char(v, t, d);
}

int word_wrap(View& v) {
    PendingInsert& pi = held();
    TextPos& cur = current();
    // Held characters after the cursor (keypad-plus blanks) go into the text
    // first, so that only what lies before the cursor is searched.
    if (pi.insert_at <= pi.last && !flush_at(&cur)) return 0;
    make_resident(&cur);
    LineHead head = read_line_head(cur);
    int n = indentation(head);
    // Breaking inside the held text puts a line break and n blanks for the
    // blank; when that would not fit, the held text goes in and the break is
    // made in the stored line instead (the same text results).
    if (pi.last >= 0 && pi.last + n + line_break_size() > pi.capacity) {
        if (!flush_at(&cur)) return 0;
        head = read_line_head(cur);
        n = indentation(head);
    }
    int broke = 0;
    const int32_t i = pi.last >= 0 ? held_break(head) : -1;
    if (i >= 0) {
        broke = wrap_held(i, n);
    } else {
        broke = wrap_stored(v, head, n);
    }
    if (!broke) return 0;
    show_wrap(v);
    return 1;
}

void indent_fill(View& v, int w) {
    TextPos& cur = current();
    const int target = std::max(w, 0) + 1;
    int col = 1;
    if (!tabs_as_spaces()) {
        // A tab past the last stop takes one column: indentation never uses it.
        for (int stop = tab_stop_after(col); stop != 0 && stop <= target;
             stop = tab_stop_after(col)) {
            if (!put_chars(kTab, 1, &cur)) return;
            col = stop;
        }
    }
    if (!put_chars(kBlank, static_cast<uint32_t>(target - col), &cur)) return;
    v.col = target;
}

void break_line(View& v) {
    if (!put_line_break()) return;
    TextPos& cur = current();
    const Window* w = view_window(v);
    end_row_at(v, v.row, v.col);
    open_row_below(v);
    v.col = 1;
    show_columns(v, cur_pos(kWindowTop), 1, 1);
    window_goto(w, v.row, 1);
    clear_to_line_end(w);
    if (indent_on()) indent_from_above(v);
    TextPos p = cur;
    LocalTrack track(&p);
    draw_text_row(v, &p, v.row, v.col);
    // Indentation as wide as the window goes in now, as typed text does.
    if (v.col >= v.last_col) flush_at(&cur);
}

void open_line(View& v) {
    if (!put_line_break()) return;
    TextPos& cur = current();
    prev_char(&cur);
    end_row_at(v, v.row, v.col);
    const int height = view_height(v);
    if (v.row + 1 > height) return;
    window_scroll(view_window(v), kScrollDown, v.row + 1, 1, height, view_width(v), 1);
    TextPos p = cur;
    LocalTrack track(&p);
    next_char(&p);
    draw_text_row(v, &p, v.row + 1, 1);
}

void insert_blank(View& v) {
    TextPos& cur = current();
    if (!put_chars(kBlank, 1, &cur)) return;
    (void)pending_back(&held());  // over the blank just put
    draw_typed_tail(v, cur);
}
