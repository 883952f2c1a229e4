// One line of stored text into window cells between two columns, each
// character in the cells the cell rules give it.
#include "ui/line_painter.h"

#include "store/textpos.h"
#include "ui/video.h"
#include "ui/window.h"

namespace {

// Reverse video of the window's colour, for a byte that is no character.
uint8_t reversed(uint8_t attr) {
    return static_cast<uint8_t>((attr & 0x07) << 4 | (attr >> 4 & 0x07));
}

// The screen column c lies inside the window.
bool inside(const Window* w, int c) {
    return c > w->left && c <= w->left + w->inner_cols;
}

// A wide character with one cell in first..last: where its other cell lies
// inside the window too (a band painted beside cells already there), both
// are drawn; at the window's edge the cell inside shows a blank.
int draw_wide_part(const Window* w, const CharCells& ch, int col, int first, int last) {
    int row = 0, at = 0;
    read_cursor(&row, &at);
    const bool head_in = col >= first && col <= last;
    const int other = head_in ? at + 1 : at - 1;
    if (!inside(w, other)) {
        put_code(w, kBlank);
        return col + 2;
    }
    if (!head_in) move_cursor(row, at - 1);
    put_code(w, ch.first);
    put_code(w, ch.rest);
    return col + 2;
}

}  // namespace

int draw_cells(const Window* w, const CharCells& ch, int col, int first, int last) {
    if (!w) return col + ch.cells;
    if (ch.form == CellForm::kBadByte) {
        if (col >= first && col <= last) put_code_attr('?', reversed(w->attr_current));
        return col + 1;
    }
    if (ch.rest == kWideRest) {
        const bool head_in = col >= first && col <= last;
        const bool rest_in = col + 1 >= first && col + 1 <= last;
        if (head_in != rest_in) return draw_wide_part(w, ch, col, first, last);
    }
    for (int i = 0; i < ch.cells; ++i, ++col) {
        if (col >= first && col <= last) put_code(w, i == 0 ? ch.first : ch.rest);
    }
    return col;
}

int draw_char(const Window* w, uint8_t ch, int col, int first, int last) {
    return draw_cells(w, char_cells(ch, col), col, first, last);
}

int draw_line_segment(const Window* w, TextPos* p, int col, int first, int last) {
    if (at_text_end(p)) return 0;
    for (;;) {
        const CharCells ch = cells_at(*p, col);
        draw_cells(w, ch, col, first, last);
        col = ch.next;
        if (!step_over(p, ch) || p->offset == 0) break;
    }
    // put_char has left the cursor just after the last cell drawn.
    return p->offset == 0 ? 1 : 0;
}
