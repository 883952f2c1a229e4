// Code page 437 to Unicode: the glyph a PC shows for each of the 256 bytes,
// the control codes included (00h is a blank).
#pragma once
#include <cstdint>

extern const char32_t kCp437CodePoints[256];
inline uint32_t cp437_code_point(uint8_t ch) {
    return kCp437CodePoints[ch];
}
const char* cp437_utf8(uint8_t ch);  // zero-terminated UTF-8
// The byte whose glyph is cp (a blank for U+0020, ASCII as itself); false
// when code page 437 has none.
bool cp437_byte(uint32_t cp, uint8_t* byte);
