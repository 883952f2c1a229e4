// The one-line input field: insert and overwrite typing, cursor and word
// moves, deletion, and the number field with its range check. The edit works
// on a copy, so the caller's buffer only ever sees length + 1 bytes.
#include "ui/field.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/keyboard.h"
#include "store/cells.h"
#include "ui/keycodes.h"
#include "ui/keys.h"
#include "ui/video.h"
#include "ui/window.h"

namespace {

// Runs a one-line edit inside a window and reports the key that ended it. edit_number calls
// edit_field, which loops: show_field redraws the working copy, a key is read at the cursor, and
// FieldEdit::act changes the copy or ends the loop. Row and page moves are sorted out before act
// sees them. The caller's buffer is written once, after the loop, whichever key ended it.
bool is_word_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// One cell at the cursor, never past the window's right edge.
void field_code(const Window* w, int& col, uint32_t ch) {
    if (col >= 1 && col <= w->inner_cols) put_code(w, ch);
    ++col;
}

void field_cell(const Window* w, int& col, uint8_t ch) {
    field_code(w, col, cp437_code_point(ch));
}

bool is_move_key(uint8_t k) {
    switch (k) {
        case KEY_UP:
        case KEY_DOWN:
        case KEY_PGUP:
        case KEY_PGDN:
        case KEY_CTRL_HOME:
        case KEY_CTRL_PGDN:
            return true;
        default:
            return false;
    }
}

// Skips separators first, then the word, to land on a word's first letter: in "ab, cd" from 4 it
// passes the blank and comma to 2, then "ab" to 0.
size_t word_left(const std::string& t, size_t a) {
    while (a > 0 && !is_word_char(t[a - 1])) --a;
    while (a > 0 && is_word_char(t[a - 1])) --a;
    return a;
}

// The mirror order, word then separators, lands on the start of the next word: "ab, cd" goes from
// 0 to 2 to 4.
size_t word_right(const std::string& t, size_t a) {
    while (a < t.size() && is_word_char(t[a])) ++a;
    while (a < t.size() && !is_word_char(t[a])) ++a;
    return a;
}

// One character of a field's text as it shows: a control code as a "^"
// pair, other bytes as code page 437; a field of the current file's text
// (a search text) shows and steps by that file's characters.
struct FieldChar {
    size_t size = 1;  // bytes
    int cells = 1;
    uint32_t first = 0, rest = 0;
};

FieldChar field_char(const std::string& t, size_t i, bool file_text) {
    const auto b = static_cast<uint8_t>(t[i]);
    if (b < 0x20) return {1, 2, '^', cp437_code_point(caret_partner(b))};
    if (!file_text || b < 0x80 || !utf8_text()) return {1, 1, cp437_code_point(b), 0};
    const CharCells ch = char_cells(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(t.data()) + i, t.size() - i), 1);
    if (ch.form != CellForm::kGlyph) return {ch.size, 1, '?', 0};
    return {ch.size, ch.cells, ch.first, ch.rest};
}

// The bytes of the character that ends at a (a > 0).
size_t size_before(const std::string& t, size_t a, bool file_text) {
    if (!file_text) return 1;
    const auto* b = reinterpret_cast<const uint8_t*>(t.data());
    return static_cast<size_t>(last_char_size(std::span<const uint8_t>(b, a)));
}

// One edit in progress.
struct FieldEdit {
    std::string text;
    size_t length;
    size_t a = 0;
    bool insert;
    bool file_text = false;
    size_t first = 0;  // the first character shown by a field narrower than length

    FieldChar at(size_t i) const { return field_char(text, i, file_text); }
    size_t back(size_t i) const { return size_before(text, i, file_text); }

    // Cells from character i up to j.
    int cells(size_t i, size_t j) const {
        int n = 0;
        for (; i < j; i += at(i).size) n += at(i).cells;
        return n;
    }

    // Moves the shown part so that the cursor stands on one of width cells.
    void follow(size_t width) {
        if (a < first) first = a;
        size_t n = static_cast<size_t>(cells(first, a));
        for (; n >= width && first < a; first += at(first).size) n -= at(first).cells;
    }

    // The characters from first that width cells hold.
    std::string shown(size_t width) const {
        size_t end = first, n = 0;
        for (; end < text.size() && n + at(end).cells <= width; end += at(end).size)
            n += at(end).cells;
        return text.substr(first, end - first);
    }

    void type(const uint8_t* bytes, size_t n) {
        if (a + n > length) return;
        if (!insert && a < text.size()) text.erase(a, at(a).size);
        text.insert(a, reinterpret_cast<const char*>(bytes), n);
        // The last character falls out.
        while (text.size() > length) text.erase(text.size() - back(text.size()));
        a += n;
    }

    // A character typed beyond ASCII, in the file's encoding; a code page
    // without it beeps. A plain field takes none, as no key gives them.
    void type_character() {
        uint32_t cp = 0;
        if (!take_typed_char(&cp) || !file_text) return;
        uint8_t b[4];
        size_t n = 0;
        if (utf8_text()) {
            n = static_cast<size_t>(utf8_encode(cp, b));
        } else if (cp437_byte(cp, b)) {
            n = 1;
        }
        if (n == 0) {
            beep();
            return;
        }
        type(b, n);
    }

    // False when the key ends the edit.
    bool act(uint8_t k) {
        switch (k) {
            case KEY_BACKSPACE:
                if (a > 0) {
                    a -= back(a);
                    text.erase(a, at(a).size);
                }
                break;
            case KEY_DEL:
            case KEY_KP_MINUS:
                if (a < text.size()) text.erase(a, at(a).size);
                break;
            case KEY_KP_PLUS:
                if (text.size() < length) text.insert(a, 1, ' ');
                break;
            case KEY_LEFT:
                if (a > 0) a -= back(a);
                break;
            case KEY_RIGHT:
                if (a < text.size()) a += at(a).size;
                break;
            case KEY_HOME:
                a = 0;
                break;
            case KEY_END:
                a = text.size();
                break;
            case KEY_CTRL_LEFT:
                a = word_left(text, a);
                break;
            case KEY_CTRL_RIGHT:
                a = word_right(text, a);
                break;
            case KEY_CTRL_END:
                text.resize(a);
                break;
            case KEY_INS:
                insert = !insert;
                break;
            case KEY_ESC:
            case KEY_ENTER:
                return false;
            case KEY_NONE:
                type_character();
                break;
            default:
                if (k >= 0x01 && k <= 0x7F) type(&k, 1);
                break;
        }
        return true;
    }
};

void blank_cells(const Window* w, int row, int col, int count) {
    window_goto(w, row, col);
    int c = col;
    for (int i = 0; i < count; ++i) field_cell(w, c, ' ');
    window_goto(w, row, col);
}

void show_text(Window* w, int row, int col, int length, const std::string& text, bool insert,
               bool file_text) {
    if (!w) return;
    set_cursor_kind(kCursorHidden);
    blank_cells(w, row, col, length);
    int c = col;
    for (size_t i = 0; i < text.size();) {
        const FieldChar ch = field_char(text, i, file_text);
        // A wide character that the window's edge would cut is left out.
        if (ch.cells == 2 && c + 1 > w->inner_cols) break;
        field_code(w, c, ch.first);
        if (ch.cells == 2) field_code(w, c, ch.rest);
        i += ch.size;
    }
    set_cursor_kind(insert ? kCursorUnderline : kCursorHalfBlock);
}

int edit_text(Window* w, int width, int length, char* text, bool return_on_move, bool file_text) {
    if (!w || !text) return 0;
    if (length < 0) length = 0;
    if (width < 1 || width > length) width = length;
    const bool scrolls = width < length;
    set_attr(w, kSelField);
    int row = 0, col = 0;
    window_where(w, &row, &col);
    blank_cells(w, row, col, width);

    FieldEdit e{std::string(text, strnlen(text, static_cast<size_t>(length))),
                static_cast<size_t>(length), 0, false, file_text};
    e.insert = e.text.empty();
    const size_t cells = static_cast<size_t>(width);
    int result = 0;
    for (;;) {
        if (scrolls) e.follow(cells);
        show_text(w, row, col, width, scrolls ? e.shown(cells) : e.text, e.insert, file_text);
        const uint8_t k = read_typed_key(w, row, col + e.cells(e.first, e.a));
        if (is_move_key(k)) {
            if (!return_on_move) continue;
            result = k;
            break;
        }
        if (!e.act(k)) {
            result = k == KEY_ENTER ? 1 : 0;
            break;
        }
    }
    std::memcpy(text, e.text.c_str(), e.text.size() + 1);
    set_attr(w, kSelNormal);
    e.first = 0;
    show_text(w, row, col, width, scrolls ? e.shown(cells) : e.text, e.insert, file_text);
    restore_cursor_kind();
    return result;
}

}  // namespace

void show_field(Window* w, int row, int col, int length, const char* text, bool insert) {
    show_text(w, row, col, length, text ? text : "", insert, false);
}

int edit_wide_field(Window* w, int width, int length, char* text, bool return_on_move) {
    return edit_text(w, width, length, text, return_on_move, false);
}

int edit_file_text(Window* w, int length, char* text) {
    return edit_text(w, length, length, text, false, true);
}

int edit_field(Window* w, int length, char* text, bool return_on_move) {
    return edit_wide_field(w, length, length, text, return_on_move);
}

namespace {

int decimal_digits(int n) {
    int digits = 1;
    // Widened before the sign changes, since the smallest int has no positive int. 120 goes 120,
    // 12, 1 and gives 3.
    for (long v = n < 0 ? -static_cast<long>(n) : n; v >= 10; v /= 10) ++digits;
    return digits;
}

// The answer as a number: blanks around it allowed, nothing else but digits;
// an empty answer is 0. False when it is not a number or out of range.
bool read_number(const char* text, int minimum, int maximum, int* out) {
    const char* p = text;
    while (*p == ' ') ++p;
    const char* end = p + std::strlen(p);
    while (end > p && end[-1] == ' ') --end;
    long v = 0;
    for (const char* q = p; q < end; ++q) {
        if (*q < '0' || *q > '9') return false;
        // Stops growing once past the maximum, which prevents overflow yet still fails the range
        // check: with maximum 99, "12345" stays at 123.
        if (v <= maximum) v = v * 10 + (*q - '0');
    }
    if (v < minimum || v > maximum) return false;
    *out = static_cast<int>(v);
    return true;
}

}  // namespace

int edit_number(Window* w, int minimum, int maximum, int* value, bool return_on_move) {
    if (!w || !value) return 0;
    constexpr int kNumberText = 12;  // the digits of any int and the 0
    char text[kNumberText] = {};
    const int length = decimal_digits(maximum);
    // A value out of range leaves the field empty.
    if (*value >= minimum && *value <= maximum) std::snprintf(text, sizeof text, "%d", *value);
    int row = 0, col = 0;
    window_where(w, &row, &col);
    for (;;) {
        // edit_field starts wherever the window's cursor stands, so each retry has to go back to
        // the first cell.
        window_goto(w, row, col);
        const int r = edit_field(w, length, text, return_on_move);
        // Esc and move keys leave *value as it was.
        if (r != 1) return r;
        if (read_number(text, minimum, maximum, value)) return 1;
        beep();
    }
}
