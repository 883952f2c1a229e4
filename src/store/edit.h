// Every change of a text goes through one of three calls: insert_copy (from
// the current text, another slot or any memory block; insert_host is its
// form for host bytes), delete_span and replace_span. The flush of the PendingInsert of typed
// characters, the host-byte insertion of store/span.h and the all-or-nothing copy of
// store/range_io.h end in insert_copy. Each keeps the line table and the
// named positions in step with the bytes.
#pragma once
#include <cstdint>

#include "store/store.h"

void pending_clear(PendingInsert* pi);
// 0 (nothing stored) when the characters would not fit in the buffer.
[[nodiscard]] int pending_put(PendingInsert* pi, uint8_t c, uint16_t n);
void pending_delete(PendingInsert* pi);
[[nodiscard]] int pending_back(PendingInsert* pi);
[[nodiscard]] int pending_forward(PendingInsert* pi);
[[nodiscard]] int pending_flush(PendingInsert* pi, TextPos* d);

// Inserts a copy of s..e (e excluded) at d; d ends after the copy. 1 when all
// of it went in, else 0 after a message (the pieces inserted so far stay).
[[nodiscard]] int insert_copy(TextPos s, TextPos e, TextPos* d);
// The same for n bytes of host memory: insert_copy with its source outside
// the store, any number of bytes, one gap for as many as the room holds.
[[nodiscard]] int insert_host(const uint8_t* bytes, uint32_t n, TextPos* d);

// Removes a..b (b excluded), paging either end in as needed; named positions
// inside the span or at b end at a. 0 after a message: with nothing changed
// when the joined line would be longer than a line can be, part way when the
// swap file cannot be read back.
[[nodiscard]] int delete_span(TextPos* a, TextPos b);

// Replaces a..b (b excluded) with the n host bytes at `bytes`, as many as
// the text can take. a ends on the
// first new byte, and so do the named positions inside the span; those at b
// or after it end after the new bytes (a = b is an insertion, with its tie
// rules). An LF that pairs with a lone CR before a puts a after the pair.
// 1, or 0 after the store's message with the text unchanged (but for a swap
// file that cannot be read back). Bytes on one line in memory, with no line
// end among the old or the new ones, are overwritten in place and only the
// difference in length moves the text after them.
[[nodiscard]] int replace_span(TextPos* a, TextPos b, const uint8_t* bytes, uint32_t n);

// p at a line start after a CR LF: the LF goes and the CR ends the line
// before alone again, which undoes an inserted LF that paired with a lone CR.
// 0, with nothing changed, when there is no such pair (or an LF at p would
// pair with the CR again).
[[nodiscard]] int split_pair_before(TextPos* p);

// The byte a position designates, and the byte before it, wherever they are.
uint8_t pos_byte(const TextPos& p);
uint8_t byte_before(const TextPos& p);

// Shown when inserted bytes hold an end-of-text mark, which would cut the
// text in two.
extern const char* const kEotInsertText;
