// The character-cell rules: where a character of the text ends, which screen
// cells it takes, what they show, and at which text column the next
// character starts. The line painter, the typed forms, the motion code and
// the commands all count and step here, so that a column counted anywhere is
// the column painted and no command steps into a character.
//
// The current file's encoding (text_encoding) decides what a character is.
// PC bytes: every byte, shown by its code-page-437 glyph. UTF-8: a valid
// sequence with the joining marks after it (they show composed with it, or
// the character alone where Unicode has no composed form), one cell or two
// for a wide one; a byte that starts no sequence is a character of its own,
// a "?" in reverse video. Control codes, tabs and line ends are the same
// bytes in both. The common cases are inline: the painter and the column
// counts ask once per character.
#pragma once
#include <cstdint>
#include <span>

#include "platform/cp437.h"
#include "platform/memory.h"
#include "platform/unicode.h"
#include "settings/setup_values.h"
#include "store/edit.h"
#include "store/store.h"

constexpr uint8_t kTab = 9;
constexpr uint8_t kBlank = 32;
// Joining marks one character takes; more start characters of their own.
constexpr int kMaxMarks = 14;
constexpr int kMaxCharBytes = 4 * (1 + kMaxMarks);
constexpr uint32_t kLoneMarkGlyph =
    0x25CC;  // a dotted circle: the place of a mark without its letter

enum class CellForm : uint8_t {
    kGlyph,      // its own glyph in one cell, or two for a wide character
    kCaretPair,  // a control code or DEL: "^" and the byte with bit 6 set
    kTab,        // blanks up to the next tab stop; one blank past the last stop
    kLineEnd,    // the "eoln symbol" in one cell; the next line starts at column 1
    kHidden,     // the end-of-text mark: no cell
    kBadByte,    // no character of the encoding: "?" in reverse video, one cell
};

struct CharCells {
    int cells = 0;  // cells it takes from its column on
    int next = 0;   // text column of the character after it
    CellForm form = CellForm::kHidden;
    uint8_t size = 1;    // bytes of the text it is made of
    uint32_t first = 0;  // what its first cell shows (a code point)
    uint32_t rest = 0;   // what each later cell shows (kWideRest after a wide glyph)
    uint32_t cp = 0;     // the character: its code point, or in PC bytes the byte
};

// True while the current file is UTF-8.
inline bool utf8_text() {
    return text_encoding(store_state().current_slot) == Encoding::kUtf8;
}

// How byte c shows when it is a character of its own (in both encodings).
constexpr CellForm cell_form(uint8_t c) {
    if (c == kTab) return CellForm::kTab;
    if (is_eol(c)) return CellForm::kLineEnd;
    if (c == kEot) return CellForm::kHidden;
    if (c < 0x20 || c == 0x7F) return CellForm::kCaretPair;
    return CellForm::kGlyph;
}

// The second cell of a "^" pair.
constexpr uint8_t caret_partner(uint8_t c) {
    return static_cast<uint8_t>(c | 0x40);
}

// A PC byte at text column col.
inline CharCells byte_cells(uint8_t c, int col) {
    const CellForm form = cell_form(c);
    switch (form) {
        case CellForm::kGlyph:
            return {1, col + 1, form, 1, cp437_code_point(c), 0, c};
        case CellForm::kCaretPair:
            return {2, col + 2, form, 1, '^', cp437_code_point(caret_partner(c)), c};
        case CellForm::kTab: {
            const int stop = tab_stop_after(col);
            const int end = stop != 0 ? stop : col + 1;
            return {end - col, end, form, 1, kBlank, kBlank, c};
        }
        case CellForm::kLineEnd:
            return {1, 1, form, 1, cp437_code_point(static_cast<uint8_t>(setup().eoln_symbol)),
                    0, c};
        default:
            break;
    }
    return {0, col, CellForm::kHidden, 1, 0, 0, c};
}

// A UTF-8 character (not an ASCII byte alone) at the start of text.
CharCells utf8_cells(std::span<const uint8_t> text, int col);

// The character that text begins with, written at text column col; the bytes
// after its first are read only when they belong to the same character. An
// empty text is the end of the text.
inline CharCells char_cells(std::span<const uint8_t> text, int col) {
    if (text.empty()) return byte_cells(kEot, col);
    const uint8_t c = text.front();
    // A mark's sequence begins with CCh or above: an ASCII byte before
    // anything lower stands alone.
    if (c >= 0x80 || (text.size() > 1 && text[1] >= 0xCC && c >= 0x20 && c < 0x7F)) {
        if (utf8_text()) return utf8_cells(text, col);
    }
    return byte_cells(c, col);
}

// A byte at hand alone (a typed key, the eoln symbol's line end).
inline CharCells char_cells(uint8_t c, int col) {
    return char_cells(std::span<const uint8_t>(&c, 1), col);
}

// The character at p whose bytes lie partly in the swap file.
CharCells cells_gathered(const TextPos& p, int col);

// The character a position stands on, wherever its bytes are.
inline CharCells cells_at(const TextPos& p, int col) {
    if (!utf8_text()) return byte_cells(pos_byte(p), col);
    const StoreState& s = store_state();
    // In memory up to text_end, which is the end mark unless Bottom is paged.
    if (!p.paged && p.addr <= s.text_end &&
        (s.text_end - p.addr >= static_cast<uint32_t>(kMaxCharBytes) || !cur_pos(kBottom).paged)) {
        return char_cells(std::span<const uint8_t>(mem_at(p.addr), s.text_end - p.addr + 1), col);
    }
    return cells_gathered(p, col);
}

// The display column rule: the column after byte c written at col.
inline int next_column(uint8_t c, int col) {
    return char_cells(c, col).next;
}

// True when the character takes the same cells wherever it stands, so that
// a step over it moves the column by its cells; any other is counted afresh.
inline bool fixed_cells(const CharCells& ch) {
    return ch.form == CellForm::kGlyph || ch.form == CellForm::kBadByte;
}

// Letters and digits, the word characters of word motion and erase mode:
// ASCII ones in PC bytes, any script's in UTF-8.
inline bool is_word_char(const CharCells& ch) {
    if (ch.cp < 0x80) return is_letter_or_digit(ch.cp) && ch.form == CellForm::kGlyph;
    return ch.form == CellForm::kGlyph && utf8_text() && is_letter_or_digit(ch.cp);
}

// Bytes of the character that ends text (text not empty): a UTF-8
// sequence with the marks that go with it, else one byte.
int last_char_size(std::span<const uint8_t> text);

// The UTF-8 unit at p, and the one that ends just before it (p not at its
// line's start), wherever their bytes are.
Utf8Unit unit_at(const TextPos& p);
Utf8Unit unit_before(const TextPos& p);
// In a UTF-8 file: p stands on a joining mark that goes with the character
// before it, so no character starts there.
bool inside_character(const TextPos& p);

// p over the character it stands on, or back over the one before it: whole
// characters, a CR LF as one. 0 at the end (start) of the text.
int next_character(TextPos* p);
int prev_character(TextPos* p);
// p over the size bytes of a character that cells_at measured there.
int step_over(TextPos* p, const CharCells& ch);
