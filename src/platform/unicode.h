// UTF-8 sequences and the Unicode facts the editor asks of a character: its
// width in cells, whether it joins the character before it, its case folding
// and whether it is a letter. The facts come from utf8proc; this header is
// the one place that calls it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

constexpr uint32_t kMaxCodePoint = 0x10FFFF;
// Past every code point: what the second cell of a wide character holds.
constexpr uint32_t kWideRest = 0x110000;

// One UTF-8 sequence, or one byte that starts none.
struct Utf8Unit {
    uint32_t cp = 0;   // the code point; the byte itself when !valid
    uint8_t size = 1;  // bytes it takes
    bool valid = false;
};

// The unit b begins with; n > 0 bytes are at hand. Overlong forms,
// surrogates and code points past U+10FFFF are no sequences.
inline Utf8Unit utf8_unit(const uint8_t* b, size_t n) {
    const uint8_t c = b[0];
    if (c < 0x80) return {c, 1, true};
    int need = 0;
    uint32_t cp = 0;
    uint8_t lo = 0x80, hi = 0xBF;  // the second byte's range
    if (c >= 0xC2 && c <= 0xDF) {
        need = 1;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        need = 2;
        cp = c & 0x0F;
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        need = 3;
        cp = c & 0x07;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
    } else {
        return {c, 1, false};
    }
    if (n < static_cast<size_t>(need) + 1) return {c, 1, false};
    for (int i = 1; i <= need; ++i) {
        const uint8_t t = b[i];
        if (t < (i == 1 ? lo : 0x80) || t > (i == 1 ? hi : 0xBF)) return {c, 1, false};
        cp = cp << 6 | (t & 0x3F);
    }
    return {cp, static_cast<uint8_t>(need + 1), true};
}

// Writes cp (at most U+10FFFF) as UTF-8; the bytes written, 1 to 4.
int utf8_encode(uint32_t cp, uint8_t out[4]);
std::string utf8_string(uint32_t cp);

// Valid UTF-8, checked piece by piece as a file comes in: a sequence may be
// cut between two pieces.
struct Utf8Check {
    bool valid = true;
    bool multibyte = false;  // at least one sequence of two bytes or more
    uint8_t need = 0;        // continuation bytes still to come
    uint8_t lo = 0x80, hi = 0xBF;
};
void utf8_check(Utf8Check& c, const uint8_t* b, size_t n);
// The bytes seen so far are whole valid UTF-8.
inline bool utf8_complete(const Utf8Check& c) {
    return c.valid && c.need == 0;
}

// How a character shows beside the others.
enum class CharKind : uint8_t {
    kNarrow,   // one cell
    kWide,     // two cells: East Asian wide, most emoji
    kJoining,  // no cell: a combining mark or format character that goes with the one before
    kHidden,   // a control or separator with no glyph: shown as a mark of its own
};
CharKind char_kind(uint32_t cp);

// base with its joining marks as one code point (the composed form), or
// base alone when Unicode has no such character.
uint32_t compose_marks(uint32_t base, const uint32_t* marks, int count);

// The simple case folding of cp (É and é fold alike; a fold into more than
// one character is taken as the lower case).
uint32_t fold_case(uint32_t cp);

// A letter of any script, or a mark that goes with one; digits with it.
bool is_letter(uint32_t cp);
bool is_letter_or_digit(uint32_t cp);
