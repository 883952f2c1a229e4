// One line of stored text into window cells between two columns: tabs to
// their stops, the eoln symbol, control characters as "^" pairs.
#include "ui/line_painter.h"

#include "settings/setup_values.h"
#include "store/textpos.h"
#include "ui/video.h"
#include "ui/window.h"

namespace {
void cell(const Window* w, uint8_t ch, int col, int first, int last) {
    if (col >= first && col <= last) put_char(w, ch);
}
}  // namespace

int draw_char(const Window* w, uint8_t ch, int col, int first, int last) {
    if (ch == '\t') {
        const int stop = next_tab_stop(col);
        for (; col < stop; ++col) cell(w, ' ', col, first, last);
    } else if (is_eol(ch)) {
        cell(w, static_cast<uint8_t>(setup().eoln_symbol), col++, first, last);
    } else if (ch == 0x1A) {
        // The end-of-text mark takes no cell.
    } else if (!shown_as_caret_pair(ch)) {
        cell(w, ch, col++, first, last);
    } else {
        cell(w, '^', col, first, last);
        cell(w, caret_partner(ch), col + 1, first, last);
        col += 2;
    }
    return col;
}

int draw_line_segment(const Window* w, TextPos* p, int col, int first, int last) {
    if (at_text_end(p)) return 0;
    for (;;) {
        col = draw_char(w, byte_at(p->addr), col, first, last);
        if (!next_char(p) || p->offset == 0) break;
    }
    // put_char has left the cursor just after the last cell drawn.
    return p->offset == 0 ? 1 : 0;
}
