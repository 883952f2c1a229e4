// The character-cell rules: which screen cells one character of the text
// takes, what they show, and at which text column the next character starts.
// The line painter, the typed forms, the motion code and the commands all
// count columns here, so that a column counted anywhere is the column
// painted. A text is PC bytes: every byte is one character, shown by its
// code-page-437 glyph. All inline: the painter and the column counts ask once
// per character.
#pragma once
#include <cstdint>
#include <span>

#include "settings/setup_values.h"
#include "store/edit.h"
#include "store/store.h"

constexpr uint8_t kTab = 9;
constexpr uint8_t kBlank = 32;

enum class CellForm : uint8_t {
    kGlyph,      // its own glyph in one cell
    kCaretPair,  // a control code or DEL: "^" and the byte with bit 6 set
    kTab,        // blanks up to the next tab stop; one blank past the last stop
    kLineEnd,    // the "eoln symbol" in one cell; the next line starts at column 1
    kHidden,     // the end-of-text mark: no cell
};

struct CharCells {
    int cells = 0;  // cells it takes from its column on
    int next = 0;   // text column of the character after it
    CellForm form = CellForm::kHidden;
    uint8_t size = 1;   // bytes of the text it is made of
    uint8_t first = 0;  // what its first cell shows
    uint8_t rest = 0;   // what each later cell shows
};

// How c shows, wherever it stands.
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

// A byte at hand alone (a typed key, a byte read from a position), written at
// text column col.
inline CharCells char_cells(uint8_t c, int col) {
    const CellForm form = cell_form(c);
    switch (form) {
        case CellForm::kGlyph:
            return {1, col + 1, form, 1, c, 0};
        case CellForm::kCaretPair:
            return {2, col + 2, form, 1, '^', caret_partner(c)};
        case CellForm::kTab: {
            const int stop = tab_stop_after(col);
            const int end = stop != 0 ? stop : col + 1;
            return {end - col, end, form, 1, kBlank, kBlank};
        }
        case CellForm::kLineEnd:
            return {1, 1, form, 1, static_cast<uint8_t>(setup().eoln_symbol), 0};
        case CellForm::kHidden:
            break;
    }
    return {0, col, CellForm::kHidden, 1, 0, 0};
}

// The character that text begins with, written at text column col; the bytes
// after its first are read only when they belong to the same character. An
// empty text is the end of the text.
inline CharCells char_cells(std::span<const uint8_t> text, int col) {
    return char_cells(text.empty() ? kEot : text.front(), col);
}

// The character a position stands on, wherever its bytes are.
inline CharCells cells_at(const TextPos& p, int col) {
    return char_cells(pos_byte(p), col);
}

// The display column rule: the column after c written at col.
inline int next_column(uint8_t c, int col) {
    return char_cells(c, col).next;
}

// True when c takes one cell wherever it stands, so that a step over it
// moves one column; the column after any other is counted afresh.
constexpr bool one_cell(uint8_t c) {
    return cell_form(c) == CellForm::kGlyph;
}
