// The line painter: one line of stored text into window cells, each character
// in the cells the cell rules give it (store/cells.h): tabs to their stops,
// the eoln symbol for a line's end, control codes and DEL as "^" pairs, a
// wide character in two cells, a byte that is no character as a "?" in
// reverse video.
#pragma once
#include "store/cells.h"
#include "store/store.h"

struct Window;

// Draws from p (advanced) starting at text column col; only the columns in
// first..last take cells, from the screen cursor on. 1 when the line was drawn
// to its end (p at the next line's start), 0 when the text ended first.
int draw_line_segment(const Window* w, TextPos* p, int col, int first, int last);

// The cells of ch, measured at text column col: those in first..last are
// drawn from the screen cursor on (none when w is null). A wide character
// with one cell in first..last is drawn whole where its other cell lies in
// the window, else as a blank. Returns the column after its cells.
int draw_cells(const Window* w, const CharCells& ch, int col, int first, int last);

// One byte's cells at text column col: those in first..last are drawn
// from the screen cursor on (none when w is null). The column after its cells
// (a line end takes one, for the eoln symbol, although the next line starts
// at column 1).
int draw_char(const Window* w, uint8_t ch, int col, int first, int last);
