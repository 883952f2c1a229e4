// Control bytes escaped for the terminal outside the editor's screen.
#include "platform/shown_text.h"

#include <cstdint>

namespace {

// The length of the UTF-8 character at p that may be shown as it is: a valid
// one above the C1 controls; 0 for a byte to escape.
size_t printable_utf8(const uint8_t* p) {
    const uint8_t lead = p[0];
    size_t n = 0;
    uint32_t cp = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        n = 2;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        n = 3;
        cp = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        n = 4;
        cp = lead & 0x07;
    } else {
        return 0;
    }
    for (size_t i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;  // the NUL ends it too
        cp = cp << 6 | (p[i] & 0x3F);
    }
    const uint32_t least[5] = {0, 0, 0xA0, 0x800, 0x10000};
    if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

}  // namespace

size_t shown_text(const char* text, char* out, size_t size) {
    if (size == 0) return 0;
    static const char kHex[] = "0123456789ABCDEF";
    const auto* p = reinterpret_cast<const uint8_t*>(text);
    size_t w = 0;
    while (*p != 0) {
        char piece[kShownPerByte];
        size_t n = 0;
        size_t take = 1;
        if (*p >= 0x20 && *p < 0x7F) {
            piece[n++] = static_cast<char>(*p);
        } else if (const size_t len = *p >= 0x80 ? printable_utf8(p) : 0; len > 0) {
            for (; n < len; ++n) piece[n] = static_cast<char>(p[n]);
            take = len;
        } else {
            piece[n++] = '\\';
            piece[n++] = 'x';
            piece[n++] = kHex[*p >> 4];
            piece[n++] = kHex[*p & 0x0F];
        }
        if (w + n >= size) break;
        for (size_t i = 0; i < n; ++i) out[w++] = piece[i];
        p += take;
    }
    out[w] = '\0';
    return w;
}
