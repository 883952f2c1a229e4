// The one-line input field: insert and overwrite typing, cursor and word
// moves, deletion, and the number field with its range check. The edit works
// on a copy, so the caller's buffer only ever sees length + 1 bytes.
#include "ui/field.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "store/cells.h"
#include "ui/keycodes.h"
#include "ui/keys.h"
#include "ui/video.h"
#include "ui/window.h"

namespace {

bool is_word_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// One cell at the cursor, never past the window's right edge.
void field_cell(const Window* w, int& col, uint8_t ch) {
    if (col >= 1 && col <= w->inner_cols) window_put_char(w, ch);
    ++col;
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

size_t word_left(const std::string& t, size_t a) {
    while (a > 0 && !is_word_char(t[a - 1])) --a;
    while (a > 0 && is_word_char(t[a - 1])) --a;
    return a;
}

size_t word_right(const std::string& t, size_t a) {
    while (a < t.size() && is_word_char(t[a])) ++a;
    while (a < t.size() && !is_word_char(t[a])) ++a;
    return a;
}

size_t cell_width(char c) {
    return static_cast<uint8_t>(c) < 0x20 ? 2 : 1;
}

// One edit in progress.
struct FieldEdit {
    std::string text;
    size_t length;
    size_t a = 0;
    bool insert;
    size_t first = 0;  // the first character shown by a field narrower than length

    // Moves the shown part so that the cursor stands on one of width cells.
    void follow(size_t width) {
        if (a < first) first = a;
        size_t cells = 0;
        for (size_t i = first; i < a; ++i) cells += cell_width(text[i]);
        for (; cells >= width && first < a; ++first) cells -= cell_width(text[first]);
    }

    // The characters from first that width cells hold.
    std::string shown(size_t width) const {
        size_t end = first, cells = 0;
        for (; end < text.size() && cells + cell_width(text[end]) <= width; ++end)
            cells += cell_width(text[end]);
        return text.substr(first, end - first);
    }

    void type(uint8_t k) {
        if (a >= length) return;
        if (!insert && a < text.size()) {
            text[a] = static_cast<char>(k);
        } else {
            text.insert(a, 1, static_cast<char>(k));
            if (text.size() > length) text.resize(length);  // the last one falls out
        }
        ++a;
    }

    // False when the key ends the edit.
    bool act(uint8_t k) {
        switch (k) {
            case KEY_BACKSPACE:
                if (a > 0) text.erase(--a, 1);
                break;
            case KEY_DEL:
            case KEY_KP_MINUS:
                if (a < text.size()) text.erase(a, 1);
                break;
            case KEY_KP_PLUS:
                if (text.size() < length) text.insert(a, 1, ' ');
                break;
            case KEY_LEFT:
                if (a > 0) --a;
                break;
            case KEY_RIGHT:
                if (a < text.size()) ++a;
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
            default:
                if (k >= 0x01 && k <= 0x7F) type(k);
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

}  // namespace

void show_field(Window* w, int row, int col, int length, const char* text, bool insert) {
    if (!w) return;
    set_cursor_kind(kCursorHidden);
    blank_cells(w, row, col, length);
    int c = col;
    for (const char* p = text ? text : ""; *p; ++p) {
        const uint8_t ch = static_cast<uint8_t>(*p);
        if (ch < 0x20) {
            field_cell(w, c, '^');
            field_cell(w, c, caret_partner(ch));
        } else {
            field_cell(w, c, ch);
        }
    }
    set_cursor_kind(insert ? kCursorUnderline : kCursorHalfBlock);
}

int edit_wide_field(Window* w, int width, int length, char* text, bool return_on_move) {
    if (!w || !text) return 0;
    if (length < 0) length = 0;
    if (width < 1 || width > length) width = length;
    const bool scrolls = width < length;
    set_attr(w, kSelField);
    int row = 0, col = 0;
    window_where(w, &row, &col);
    blank_cells(w, row, col, width);

    FieldEdit e{std::string(text, strnlen(text, static_cast<size_t>(length))),
                static_cast<size_t>(length), 0, false};
    e.insert = e.text.empty();
    const size_t cells = static_cast<size_t>(width);
    int result = 0;
    for (;;) {
        if (scrolls) e.follow(cells);
        show_field(w, row, col, width, scrolls ? e.shown(cells).c_str() : e.text.c_str(), e.insert);
        const std::string before = e.text.substr(e.first, e.a - e.first);
        const uint8_t k = read_key_after_text(w, row, col, before.c_str());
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
    show_field(w, row, col, width, scrolls ? e.shown(cells).c_str() : text, e.insert);
    restore_cursor_kind();
    return result;
}

int edit_field(Window* w, int length, char* text, bool return_on_move) {
    return edit_wide_field(w, length, length, text, return_on_move);
}

namespace {

int decimal_digits(int n) {
    int digits = 1;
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
    if (*value >= minimum && *value <= maximum) std::snprintf(text, sizeof text, "%d", *value);
    int row = 0, col = 0;
    window_where(w, &row, &col);
    for (;;) {
        window_goto(w, row, col);
        const int r = edit_field(w, length, text, return_on_move);
        if (r != 1) return r;
        if (read_number(text, minimum, maximum, value)) return 1;
        beep();
    }
}
