// Stored ranges leaving the store: the bytes between two positions of the
// current file written to a handle, and the end of another slot's text for
// a copy from it (its Bottom stands on the end of its trailer).
#pragma once

#include "store/save.h"
#include "store/store.h"

// Writes the current file's bytes from a up to b (b excluded) to h, the
// paged parts through the swap buffer; nothing in the store moves.
[[nodiscard]] Piece write_range(Handle h, const TextPos& a, const TextPos& b);

// The position of the end-of-text mark of slot k, which is not current,
// from its Bottom on the last byte of its trailer.
TextPos text_end_of(int k);
