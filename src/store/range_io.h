// Whole ranges of the current file: reading one into the block wherever its
// bytes lie (memory or swap file), and an all-or-nothing range insertion that
// leaves the destination on the first inserted character.
#pragma once
#include <cstdint>

#include "store/store.h"

// Copies the n bytes of the text from s on to the block at dest, reading the
// paged-out parts from the swap file. 0 after the swap file's message.
[[nodiscard]] int read_range(const TextPos& s, uint32_t n, uint32_t dest);
// The same into host memory.
[[nodiscard]] int read_range_host(const TextPos& s, uint32_t n, uint8_t* dest);

// insert_copy(s, e, d), then d back on the first inserted character (after
// the LF of the pair when the copy's first LF joined a lone CR before d, so
// no position stands inside a CR LF). When the insertion fails, what went in
// is taken out again: the text is as it was, d where it was, and 0 is
// returned after the store's message.
[[nodiscard]] int insert_copy_before(TextPos s, TextPos e, TextPos* d);
