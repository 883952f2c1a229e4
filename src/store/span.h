// Direct work on the in-memory bytes of the current file: the run of a line
// a scan may read by address, and an insertion of host bytes.
#pragma once
#include <cstdint>

#include "store/store.h"

// The bytes of p's line from p on (line end included) that lie in memory
// without a break, at *bytes; 0 when p is paged or at the in-memory end.
uint32_t line_run(const TextPos& p, const uint8_t** bytes);

// p moved n bytes along its line (n at most its line_run): the line and
// offset follow from the line table.
void run_forward(TextPos* p, uint32_t n);

// Inserts n host bytes at d; d ends after them. 1, or 0 after the store's
// message with nothing changed.
[[nodiscard]] int insert_bytes(const uint8_t* bytes, uint32_t n, TextPos* d);
