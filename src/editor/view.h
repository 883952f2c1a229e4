// Views and painting: the visible columns, the typed forms, and every
// repaint of the edit window (centred and interruptible by type-ahead, single
// rows, one-line scrolls, sideways scrolls in steps of at least 8 columns).
#pragma once
#include <cstdint>

#include "store/store.h"

void set_first_column(View& v, int c);
void set_last_column(View& v, int c);
void init_view(View& v);
int draw_text_row(View& v, TextPos* p, int row, int col);
void redraw_line_tail(View& v, const TextPos& cursor);
void draw_rows_from(View& v, TextPos p, int row, int col);
void draw_bottom_row(View& v, TextPos p, int row);
void draw_column_band(View& v, TextPos top, int from, int to);
void repaint_centred(View& v, TextPos* window_top, TextPos* current);
void repaint_view(View& v, int selector);
void repaint_in_place(View& v, int selector);
// After the window changed size: the same first column with the window's
// width, WindowTop kept while the cursor row still fits (else the cursor
// goes to the last row), the window cleared and painted with selector s.
void repaint_fitted(View& v, int selector);
void show_columns(View& v, const TextPos& window_top, int from, int to);
void scroll_text_up(View& v, TextPos* window_top, const TextPos& cursor_line, int cursor_row);
int scroll_text_down(View& v, TextPos* window_top);
void shift_view_left(View& v, const TextPos& window_top, int n);
void shift_view_right(View& v, const TextPos& window_top, int n);
// Insert-mode redraw after a typed character: the held characters after the
// cursor, then the stored rest of the line, shifted.
void draw_typed_tail(View& v, const TextPos& cursor);

// A repeated motion paints once: while one of these is active the one-row
// and sideways scrolls only move the view, and the window is painted from
// WindowTop when the outermost ends. Inactive (active false) it does nothing.
struct PaintOnce {
    View& view;
    bool active;
    PaintOnce(View& v, bool on);
    ~PaintOnce();
    PaintOnce(const PaintOnce&) = delete;
    PaintOnce& operator=(const PaintOnce&) = delete;
};

// The type-ahead check of the centred repaint: true = stop painting.
bool type_ahead_stop(View& v, int row);
