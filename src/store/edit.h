// Every change of a text: the PendingInsert of typed characters, range
// insertion (from the current text, another slot or any memory block) and
// range deletion, with the line table and the named positions kept in step.
#pragma once
#include <cstdint>

#include "store/store.h"

void pending_clear(PendingInsert* pi);
// 0 (nothing stored) when the characters would not fit in the buffer.
int pending_put(PendingInsert* pi, uint8_t c, uint16_t n);
void pending_delete(PendingInsert* pi);
int pending_back(PendingInsert* pi);
int pending_forward(PendingInsert* pi);
int pending_flush(PendingInsert* pi, TextPos* d);

// Inserts a copy of s..e (e excluded) at d; d ends after the copy. 1 when all
// of it went in, else 0 after a message (the pieces inserted so far stay).
int insert_copy(TextPos s, TextPos e, TextPos* d);
uint32_t open_gap(uint32_t n, TextPos* d, TextPos* s);

// Remove a..b (b excluded). 0, after a message and with nothing changed,
// when the joined line would be longer than a line can be.
int delete_range(TextPos a, TextPos b);
int delete_span(TextPos* a, TextPos b);
// p at a line start after a CR LF: the LF goes and the CR ends the line
// before alone again, which undoes an inserted LF that paired with a lone CR.
// 0, with nothing changed, when there is no such pair (or an LF at p would
// pair with the CR again).
int split_pair_before(TextPos* p);

// The byte a position designates, and the byte before it, wherever they are.
uint8_t pos_byte(const TextPos& p);
uint8_t byte_before(const TextPos& p);

// Shown when inserted bytes hold an end-of-text mark, which would cut the
// text in two.
extern const char* const kEotInsertText;
