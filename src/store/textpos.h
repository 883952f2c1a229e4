// Moving positions through the current file by characters, bytes and lines,
// comparing them and measuring the text between them. Text that is paged out
// is brought back when a position runs into it. A position handed to any of
// these operations is kept right through the paging they do; a local copy
// that is not handed in is stale after the next paging step (keep it in a
// named position, a marker, across steps that may page).
#pragma once
#include <cstdint>

#include "store/store.h"

int at_text_end(TextPos* p);
int at_text_start(TextPos* p);
int next_char(TextPos* p);
int prev_char(TextPos* p);
int step_back_raw(TextPos* p);
void advance_by(TextPos* p, uint32_t n);
void retreat_by(TextPos* p, uint32_t n);
void to_line_start(TextPos* p);
void to_line_end(TextPos* p);
int next_line(TextPos* p);
// To the start of line n, unless p is on it already; past the last line, to
// the end of the text. A line far out in paged text is reached straight,
// not walked to.
void to_line(TextPos* p, uint32_t n);
int prev_line(TextPos* p);
// prev_line as many times as the view's window has inner rows; the caller
// passes that count (the window belongs to the toolkit above the store).
int back_page(int rows, TextPos* p);

// The position n bytes after p (the text has them), found without paging:
// its line and offset from the line table, its byte in memory or in the
// swap file. Never between the CR and LF of a pair when p + n is not.
TextPos position_after(const TextPos& p, uint32_t n);

int pos_equal(const TextPos& a, const TextPos& b);
int pos_after(const TextPos& a, const TextPos& b);
uint32_t range_length(const TextPos& a, const TextPos& b);

// The display column of p: the cell rules (store/cells.h) applied to each
// character of its line before it, from column 1.
int display_column(const TextPos& p);
