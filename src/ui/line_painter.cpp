// One line of stored text into window cells between two columns, each
// character in the cells the cell rules give it.
#include "ui/line_painter.h"

#include "store/cells.h"
#include "store/textpos.h"
#include "ui/window.h"

namespace {

int draw_cells(const Window* w, const CharCells& ch, int col, int first, int last) {
    for (int i = 0; i < ch.cells; ++i, ++col) {
        if (col >= first && col <= last) put_char(w, i == 0 ? ch.first : ch.rest);
    }
    return col;
}

}  // namespace

int draw_char(const Window* w, uint8_t ch, int col, int first, int last) {
    return draw_cells(w, char_cells(ch, col), col, first, last);
}

int draw_line_segment(const Window* w, TextPos* p, int col, int first, int last) {
    if (at_text_end(p)) return 0;
    for (;;) {
        const CharCells ch = cells_at(*p, col);
        draw_cells(w, ch, col, first, last);
        col = ch.next;
        if (!next_char(p) || p->offset == 0) break;
    }
    // put_char has left the cursor just after the last cell drawn.
    return p->offset == 0 ? 1 : 0;
}
