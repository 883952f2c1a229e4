// Unicode facts from utf8proc, and the UTF-8 encoder and checker.
#include "platform/unicode.h"

#include <utf8proc.h>

#include <bit>
#include <cstring>

namespace {

// Past the ASCII bytes from i: eight at a time, to the first byte with its
// high bit set (or n).
size_t skip_ascii(const uint8_t* b, size_t i, size_t n) {
    constexpr uint64_t kHigh = 0x8080808080808080ull;
    for (; i + 8 <= n; i += 8) {
        uint64_t w = 0;
        // Copied rather than read through a cast pointer, since b + i need not be aligned for a
        // uint64_t.
        std::memcpy(&w, b + i, sizeof w);
        if ((w & kHigh) == 0) continue;
        if constexpr (std::endian::native == std::endian::little) {
            // On little-endian the lowest set high bit belongs to the earliest byte: if the third
            // byte is the first non-ASCII one, the lowest bit is 23, and 23 >> 3 gives offset 2.
            return i + static_cast<size_t>(std::countr_zero(w & kHigh) >> 3);
        }
        // On other byte orders the byte loop below finds the exact place within these eight.
        break;
    }
    while (i < n && b[i] < 0x80) ++i;
    return i;
}

// The first byte of a sequence: how many follow and the second byte's range.
bool start_sequence(Utf8Check& c, uint8_t b) {
    c.lo = 0x80;
    c.hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
        c.need = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
        c.need = 2;
        // The second byte's narrowed range rules out overlong forms (after E0 and F0), surrogates
        // (after ED) and values above U+10FFFF (after F4).
        if (b == 0xE0) c.lo = 0xA0;
        if (b == 0xED) c.hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        c.need = 3;
        if (b == 0xF0) c.lo = 0x90;
        if (b == 0xF4) c.hi = 0x8F;
    } else {
        return false;
    }
    c.multibyte = true;
    return true;
}

// The rest of a sequence that the last piece cut, byte by byte.
size_t finish_sequence(Utf8Check& c, const uint8_t* b, size_t n) {
    size_t i = 0;
    for (; c.need > 0 && i < n; ++i) {
        // The offending byte is not consumed and need stays above 0; valid is what tells the
        // caller.
        if (b[i] < c.lo || b[i] > c.hi) {
            c.valid = false;
            return i;
        }
        // Only the second byte can have a narrowed range; later ones take the full 80h-BFh.
        c.lo = 0x80;
        c.hi = 0xBF;
        --c.need;
    }
    return i;
}

}  // namespace

// The value is not checked: surrogates and values above U+10FFFF are encoded too. U+20AC takes the
// three-byte branch and gives E2 82 AC.
int utf8_encode(uint32_t cp, uint8_t out[4]) {
    if (cp < 0x80) {
        out[0] = static_cast<uint8_t>(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = static_cast<uint8_t>(0xC0 | cp >> 6);
        out[1] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = static_cast<uint8_t>(0xE0 | cp >> 12);
        out[1] = static_cast<uint8_t>(0x80 | (cp >> 6 & 0x3F));
        out[2] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = static_cast<uint8_t>(0xF0 | cp >> 18);
    out[1] = static_cast<uint8_t>(0x80 | (cp >> 12 & 0x3F));
    out[2] = static_cast<uint8_t>(0x80 | (cp >> 6 & 0x3F));
    out[3] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
    return 4;
}

std::string utf8_string(uint32_t cp) {
    uint8_t b[4];
    const int n = utf8_encode(cp, b);
    return std::string(reinterpret_cast<const char*>(b), static_cast<size_t>(n));
}

void utf8_check(Utf8Check& c, const uint8_t* b, size_t n) {
    // Once invalid, the check stays so and later pieces are skipped.
    size_t i = c.valid ? finish_sequence(c, b, n) : n;
    while (c.valid && i < n) {
        i = skip_ascii(b, i, n);
        if (i == n) return;
        // A whole sequence at hand is checked at once; one cut by the
        // piece's end waits for the next piece.
        if (n - i >= 4) {
            // Four bytes hold the longest sequence, so this one cannot be cut by the piece's end.
            const Utf8Unit u = utf8_unit(b + i, 4);
            c.valid = u.valid;
            c.multibyte = true;
            i += u.size;
            continue;
        }
        if (!start_sequence(c, b[i++])) {
            c.valid = false;
            return;
        }
        // If the piece ends in E2 82, need stays 1 and the next call expects the last byte. Text
        // whose last piece leaves need above 0 is incomplete.
        i += finish_sequence(c, b + i, n - i);
    }
}

CharKind char_kind(uint32_t cp) {
    if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) return CharKind::kHidden;
    if (cp < 0x300) return CharKind::kNarrow;  // no mark or wide character below it
    const auto c = static_cast<utf8proc_int32_t>(cp);
    const int width = utf8proc_charwidth(c);
    if (width >= 2) return CharKind::kWide;
    if (width == 1) return CharKind::kNarrow;
    // Only zero-width characters get here: marks and format characters join the one before, the
    // rest are hidden.
    switch (utf8proc_category(c)) {
        case UTF8PROC_CATEGORY_MN:
        case UTF8PROC_CATEGORY_MC:
        case UTF8PROC_CATEGORY_ME:
        case UTF8PROC_CATEGORY_CF:
            return CharKind::kJoining;
        default:
            return CharKind::kHidden;
    }
}

// Gives one code point only when base and all marks merge: e with U+0301 becomes U+00E9, but q
// with U+0301 stays two and returns plain q, as does an error.
uint32_t compose_marks(uint32_t base, const uint32_t* marks, int count) {
    constexpr int kMost = 8;  // more marks than this have no composed form anyway
    if (count <= 0 || count > kMost) return base;
    utf8proc_int32_t buf[kMost + 1];
    buf[0] = static_cast<utf8proc_int32_t>(base);
    for (int i = 0; i < count; ++i) buf[i + 1] = static_cast<utf8proc_int32_t>(marks[i]);
    const auto n = utf8proc_normalize_utf32(
        buf, count + 1, static_cast<utf8proc_option_t>(UTF8PROC_COMPOSE | UTF8PROC_STABLE));
    return n == 1 ? static_cast<uint32_t>(buf[0]) : base;
}

uint32_t fold_case(uint32_t cp) {
    if (cp < 0x80) return cp >= 'A' && cp <= 'Z' ? cp + 32 : cp;
    utf8proc_int32_t out[4];
    int last = 0;
    const auto c = static_cast<utf8proc_int32_t>(cp);
    // A folding to several code points is not used, so the result is always a single one: U+00DF
    // would fold to "ss" and goes through utf8proc_tolower instead.
    if (utf8proc_decompose_char(c, out, 4, UTF8PROC_CASEFOLD, &last) == 1) {
        return static_cast<uint32_t>(out[0]);
    }
    return static_cast<uint32_t>(utf8proc_tolower(c));
}

bool is_letter(uint32_t cp) {
    if (cp < 0x80) return (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z');
    const utf8proc_category_t k = utf8proc_category(static_cast<utf8proc_int32_t>(cp));
    // Relies on the order of utf8proc's category values: the letter categories, then the marks, so
    // a combining mark counts as a letter.
    return (k >= UTF8PROC_CATEGORY_LU && k <= UTF8PROC_CATEGORY_ME);
}

bool is_letter_or_digit(uint32_t cp) {
    if (cp < 0x80) return is_letter(cp) || (cp >= '0' && cp <= '9');
    const utf8proc_category_t k = utf8proc_category(static_cast<utf8proc_int32_t>(cp));
    // The number categories follow the marks, so this range also takes in letter-like numbers and
    // fractions such as U+00BD, not just decimal digits.
    return k >= UTF8PROC_CATEGORY_LU && k <= UTF8PROC_CATEGORY_NO;
}
