// Markers and their tags. A tag "[n]" stands just before its marked character
// and shifts the rest of the line three cells; the View's `col` counts the
// tags drawn before the cursor's character (those at it included), so the
// cursor stays on its character while tags are shown.
#include "editor/markers.h"

#include <cstdio>
#include <cstring>

#include "editor/editor.h"
#include "editor/view.h"
#include "settings/setup_values.h"
#include "store/cells.h"
#include "store/edit.h"
#include "store/swap.h"
#include "store/textpos.h"
#include "ui/line_painter.h"
#include "ui/menu.h"
#include "ui/video.h"
#include "ui/window.h"

namespace {

constexpr int kTagCells = 3;

bool visible(const View& v, int c) {
    return c >= v.first_col && c <= v.last_col;
}

bool has_marker_on(uint32_t line) {
    for (int m = 0; m < kMarkerCount; ++m) {
        const TextPos& p = cur_pos(m);
        if (is_set(p) && p.line == line) return true;
    }
    return false;
}

// One line drawn (or only measured) with its tags. s is the text column where
// the next cell goes: the character's own column plus the visible tags so far.
struct TagWalk {
    View& v;
    Window* w;
    bool draw;
    int s;

    void cell(uint8_t ch) {
        if (draw && visible(v, s)) put_char(w, ch);
        ++s;
    }
    void tag(int n) {
        if (!visible(v, s)) return;  // an unseen tag shifts nothing
        if (draw) set_attr(w, kSelHighlight);
        cell('[');
        cell(static_cast<uint8_t>('0' + n));
        cell(']');
        if (draw) set_attr(w, kSelNormal);
    }
    // The cells of one character at text column c, as the line painter
    // shows it, shifted right by the tag cells so far.
    void character(const CharCells& ch, int c) {
        const int tags = s - c;
        s = draw_cells(draw ? w : nullptr, ch, c, v.first_col - tags, v.last_col - tags) + tags;
    }
    // The marker tags at p, in marker order.
    void tags_at(const TextPos& p) {
        if (p.paged) return;
        for (int m = 0; m < kMarkerCount; ++m) {
            const TextPos& k = cur_pos(m);
            if (is_set(k) && !k.paged && k.addr == p.addr) tag(m + 1);
        }
    }
};

struct WalkResult {
    int more = 0;   // 1 when p reached the next line's start
    int col = 1;    // text column of the character reached
    int shift = 0;  // tag cells before the cursor's character
};

// The line from p (its start, advanced to the next line's) on window row
// `row`, and the shift of `cursor` when it is on that line.
WalkResult walk_line(View& v, TextPos* p, int row, bool draw, const TextPos* cursor) {
    LocalTrack track(p);
    make_resident(p);
    TagWalk t{v, view_window(v), draw, 1};
    if (draw) {
        window_goto(t.w, row, 1);
        set_cursor_kind(kCursorHidden);
    }
    WalkResult r;
    for (;;) {
        const bool at_cursor = cursor && pos_equal(*p, *cursor);
        // The end-of-text mark is no character: a marker on it gets no tag.
        if (at_text_end(p)) {
            if (at_cursor) r.shift = t.s - r.col;
            break;
        }
        t.tags_at(*p);
        if (at_cursor) r.shift = t.s - r.col;
        const CharCells ch = cells_at(*p, r.col);
        t.character(ch, r.col);
        r.col = ch.next;
        if (!step_over(p, ch)) break;
        if (p->offset == 0) {
            r.more = 1;
            break;
        }
    }
    if (draw) {
        // A line that runs past the window has nothing to clear.
        if (t.s <= v.last_col) clear_to_line_end(t.w);
        restore_cursor_kind();
    }
    return r;
}

// Tag cells before the cursor's character as the cursor row stands now.
int cursor_shift(View& v) {
    TextPos p = cur_pos(kCurrent);
    LocalTrack track(&p);
    to_line_start(&p);
    return walk_line(v, &p, v.row, false, &cur_pos(kCurrent)).shift;
}

// Redraws window row `row`, which shows the line of `on`, from its start with
// tags; returns the cursor's shift when that is the cursor row.
int redraw_tagged_row(View& v, TextPos on, int row) {
    LocalTrack track(&on);
    to_line_start(&on);
    return walk_line(v, &on, row, true, &cur_pos(kCurrent)).shift;
}

void make_items(char* items, int size) {
    items[0] = '\0';
    for (int m = 0; m < kMarkerCount; ++m) {
        const TextPos& p = cur_pos(m);
        char item[16];
        if (is_set(p)) {
            std::snprintf(item, sizeof item, "%c%7u,", '1' + m, p.line + 1u);
        } else {
            std::snprintf(item, sizeof item, "%c  ,", '1' + m);
        }
        std::strncat(items, item, static_cast<size_t>(size) - std::strlen(items) - 1);
    }
    std::strncat(items, "Help", static_cast<size_t>(size) - std::strlen(items) - 1);
}

// Marker k set to the cursor; an old tag of it elsewhere on screen goes.
void set_marker(View& v, int k, int plain_col) {
    TextPos& marker = cur_pos(k);
    if (is_set(marker)) {
        const int r = marker.line - cur_pos(kCurrent).line + v.row;
        const TextPos old = marker;
        marker = TextPos{};
        if (r >= 1 && r <= view_height(v) && r != v.row) redraw_tagged_row(v, old, r);
    }
    marker = cur_pos(kCurrent);
    v.col = plain_col + redraw_tagged_row(v, cur_pos(kCurrent), v.row);
}

}  // namespace

void show_tags(View& v, int room) {
    const TextPos& top = cur_pos(kWindowTop);
    const int plain = v.col;
    const int c = plain + cursor_shift(v);
    show_columns(v, top, c, c + room);
    TextPos p = top;
    LocalTrack track(&p);
    int shift = 0;
    const int height = view_height(v);
    for (int i = 1; i <= height; ++i) {
        int more = 0;
        if (has_marker_on(p.line)) {
            const WalkResult r = walk_line(v, &p, i, true, &cur_pos(kCurrent));
            if (i == v.row) shift = r.shift;
            more = r.more;
        } else {
            more = next_line(&p);
        }
        if (!more) break;
    }
    v.col = plain + shift;
    v.tags_shown = 1;
}

void remove_tags(View& v) {
    const Window* w = view_window(v);
    TextPos p = cur_pos(kWindowTop);
    LocalTrack track(&p);
    make_resident(&p);
    const int height = view_height(v);
    for (int i = 1; i <= height; ++i) {
        int more = 0;
        if (has_marker_on(p.line)) {
            window_goto(w, i, 1);
            more = draw_line_segment(w, &p, 1, v.first_col, v.last_col);
            clear_to_line_end(w);
        } else {
            more = next_line(&p);
        }
        if (!more) break;
    }
    v.tags_shown = 0;
}

void pointer_command(View& v, int /*count*/) {
    const int plain = v.col;
    show_tags(v, kTagCells);
    char items[128];
    make_items(items, sizeof items);
    Window* menu = nullptr;
    const int choice = popup_menu(3, 0, "POINTER", "", items, '1', 'P', &menu);
    close_windows_to(menu);
    if (choice >= 1 && choice <= kMarkerCount) {
        set_marker(v, choice - 1, plain);
    }
    v.tags_shown = 1;
}
