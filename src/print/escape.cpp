// The escape notation, read left to right: a backslash and B, D, O or X
// starts a number in base 2, 10, 8 or 16, a backslash and a digit a decimal
// one, two backslashes give one; numbers are kept modulo 256.
#include "print/escape.h"

namespace {

int digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 99;
}

int base_of(char c) {
    switch (c) {
        case 'B':
        case 'b':
            return 2;
        case 'D':
        case 'd':
            return 10;
        case 'O':
        case 'o':
            return 8;
        case 'X':
        case 'x':
            return 16;
        default:
            return 0;
    }
}

// Reads the digits of base from text[*i]; the byte they make.
uint8_t read_number(const char* text, size_t size, size_t* i, int base) {
    unsigned value = 0;
    while (*i < size && text[*i] != '\0' && digit_value(text[*i]) < base) {
        value =
            (value * static_cast<unsigned>(base) + static_cast<unsigned>(digit_value(text[*i]))) %
            256;
        ++*i;
    }
    return static_cast<uint8_t>(value);
}

}  // namespace

int decode_escapes(const char* text, size_t text_size, uint8_t* out, int capacity) {
    int n = 0;
    size_t i = 0;
    while (i < text_size && text[i] != '\0' && n < capacity) {
        uint8_t byte = 0;
        if (text[i] != '\\') {
            byte = static_cast<uint8_t>(text[i++]);
        } else {
            ++i;
            if (i >= text_size || text[i] == '\0') break;
            const int base = base_of(text[i]);
            if (base != 0) {
                ++i;
                byte = read_number(text, text_size, &i, base);
            } else if (digit_value(text[i]) < 10) {
                byte = read_number(text, text_size, &i, 10);
            } else if (text[i] == '\\') {
                byte = '\\';
                ++i;
            } else {
                continue;  // the backslash alone gives nothing
            }
        }
        if (byte == 0) break;
        out[n++] = byte;
    }
    return n;
}
