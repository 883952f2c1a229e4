// The range prompt: "Top Bottom Current" and the set markers' digits, a start
// key and an end key read in place, H toggling the command's help page.
#include "commands/range.h"

#include <cstdio>
#include <cstring>

#include "editor/markers.h"
#include "store/textpos.h"
#include "ui/help_hook.h"
#include "ui/keycodes.h"
#include "ui/keys.h"
#include "ui/window.h"

namespace {

// Asks for two named positions of one file slot and hands them back in text order. The prompt line
// lists three fixed names and the markers that are set, while a list of accepted keys is built
// beside it, and both answers are read against that list. The help state outlives the first
// answer, so a page opened there can still be toggled at the second.
constexpr int kPromptRows = 3;
constexpr int kPromptCols = 70;
constexpr int kStartKeyCol = 35;  // plus two per marker listed
constexpr int kEndKeyShift = 15;
constexpr int kHelpBelow = 2;
constexpr int kHelpRight = 57;

// A null shown means no page is open; toggle_help decides by it alone, so it must be cleared
// whenever the page is closed.
struct RangeHelp {
    int top, right;
    char letter;
    char title[48];
    Window* shown;
};

// "PARAGRAPH" gives "Paragraph Command".
void make_help_title(const char* name, char* out, int size) {
    int n = 0;
    // Stopping at size - 1 leaves snprintf at least one byte for its terminator; a long name cuts
    // the suffix short.
    for (const char* p = name; *p && n < size - 1; ++p, ++n) {
        char c = *p;
        if (n > 0 && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        out[n] = c;
    }
    out[n] = '\0';
    std::snprintf(out + n, static_cast<size_t>(size - n), " Command");
}

void toggle_help(RangeHelp& h) {
    if (h.shown) {
        close_window(h.shown);
        h.shown = nullptr;
    } else {
        h.shown = open_menu_help(h.top, h.right, h.letter, h.title);
    }
}

// One key from `allowed`, or Esc; H toggles the help and asks again.
uint8_t read_answer(Window* w, int col, const char* allowed, RangeHelp& help) {
    for (;;) {
        const uint8_t k = ask_key(w, 1, col, allowed, true);
        if (k != 'H') return k;
        toggle_help(help);
    }
}

// Markers are keyed from '1' but numbered from 0, so key '3' gives slot marker 2. The pointer
// leads to the store's own position, not to a copy.
TextPos* position_of(int slot, uint8_t key) {
    switch (key) {
        case 'T':
            return &named(slot, kTop);
        case 'B':
            return &named(slot, kBottom);
        case 'C':
            return &named(slot, kCurrent);
        default:
            return &named(slot, key - '1');
    }
}

// The moved length takes in the terminator: "HTBC" without 'T' becomes "HBC".
void remove_key(char* keys, uint8_t key) {
    char* at = std::strchr(keys, key);
    if (at) std::memmove(at, at + 1, std::strlen(at + 1) + 1);
}

}  // namespace

int ask_range(int row, int col, const char* name, int slot, TextPos** start, TextPos** end,
              char help_letter, Window** window) {
    *start = nullptr;
    *end = nullptr;
    Window* w =
        open_window(true, row, col, kPromptRows, kPromptCols, name, "H for help", kClassQuestion);
    *window = w;
    if (!w) return 0;
    RangeHelp help{row + kHelpBelow, col + kHelpRight, help_letter, {}, nullptr};
    make_help_title(name, help.title, sizeof help.title);

    window_goto(w, 1, 2);
    print_command_line(w, "Top Bottom Current");
    set_attr(w, kSelBorder);
    // The unused tail is zero, so the list stays terminated as marker digits are added.
    char keys[4 + kMarkerCount + 1] = "HTBC";
    int listed = 0;
    for (int m = 0; m < kMarkerCount; ++m) {
        if (!is_set(named(slot, m))) continue;
        wprint(w, 0, 0, "%2d", m + 1);
        keys[4 + listed++] = static_cast<char>('1' + m);
    }
    wprint(w, 0, 0, "@c[%d]  starting at @c[%d]", kSelHighlight, kSelNormal);

    // With two markers listed the start key is read at column 39 and the end key at 54.
    const int start_col = kStartKeyCol + 2 * listed;
    const uint8_t first = read_answer(w, start_col, keys, help);
    if (first == KEY_ESC) {
        if (help.shown) close_window(help.shown);
        return 0;
    }
    // The end cannot reuse the start's key; H stays in the list because read_answer never returns
    // it.
    remove_key(keys, first);
    wprint(w, 0, 0, "@c[%d],  ending at @c[%d]", kSelHighlight, kSelNormal);
    const uint8_t second = read_answer(w, start_col + kEndKeyShift, keys, help);
    if (second == KEY_ESC) return 0;

    TextPos* a = position_of(slot, first);
    TextPos* b = position_of(slot, second);
    if (pos_after(*a, *b)) {
        TextPos* t = a;
        a = b;
        b = t;
    }
    *start = a;
    *end = b;
    // Two different names can stand at the same place, which counts as no range.
    return pos_equal(*a, *b) ? 0 : 1;
}
