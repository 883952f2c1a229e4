// The escape notation of the printer strings: "\x1b", "\27", "\\" and the
// like turned into the bytes they stand for.
#pragma once
#include <cstddef>
#include <cstdint>

// Decodes text (at most text_size bytes, or up to its 0) into out; stops at
// a resulting byte 0, which ends the string, and at capacity. The count of
// bytes written.
int decode_escapes(const char* text, size_t text_size, uint8_t* out, int capacity);
