// The Setup menu: the table of its 32 items, the bar and its column moves,
// the actions of the items, help on them, and on leaving the split mode
// applied to the screen. "ega 43 line" is only kept: the terminal decides
// the rows (editor/relayout.h follows it).
#include "config/setup_menu.h"

#include <cstring>

#include "config/colours.h"
#include "config/config_file.h"
#include "config/macros.h"
#include "config/setup_dialogs.h"
#include "editor/editor.h"
#include "editor/other_file.h"
#include "editor/status_line.h"
#include "editor/view.h"
#include "ui/field.h"
#include "ui/help.h"
#include "ui/help_hook.h"
#include "ui/keycodes.h"
#include "ui/keys.h"
#include "ui/video.h"
#include "ui/window.h"

namespace {

using S = SetupValues;

// clang-format off
constexpr SetupItem kItems[kSetupItems] = {
    {1, 4, "Help", kSetupAction, nullptr, "", ""},
    {3, 4, "cursor type", kSetupToggle, &S::cursor_type, "underline", "block    "},
    {4, 4, "eoln symbol", kSetupChar, &S::eoln_symbol, "", ""},
    {5, 4, "locate key", kSetupToggle, &S::locate_key, "clear", "keep "},
    {6, 4, "user programs", kSetupAction, nullptr, "", ""},
    {7, 4, "keyboard macros", kSetupAction, nullptr, "", ""},
    {8, 4, "split screen", kSetupToggle, &S::split_screen, "zoom ", "split"},
    {9, 4, "default mode", kSetupToggle, &S::default_mode, "overwrite", "insert   "},
    {10, 4, "insert type", kSetupToggle, &S::insert_type, "push     ", "drop down"},
    {11, 4, "<del> key", kSetupToggle, &S::del_key, "del char ", "erase cmd"},
    {13, 4, "make BAK files", kSetupToggle, &S::make_bak, "no ", "yes"},
    {14, 4, "file name keep", kSetupToggle, &S::file_name_keep, "clear", "keep "},
    {15, 4, "swap path", kSetupAction, nullptr, "", ""},
    {17, 4, "monitor type", kSetupToggle, &S::monitor_type, "color", "mono "},
    {18, 4, "colors", kSetupAction, nullptr, "", ""},
    {19, 4, "ega 43 line", kSetupToggle, &S::ega_43, "no ", "yes"},
    {20, 4, "snow removal", kSetupToggle, &S::snow_removal, "off", "on "},
    {2, 34, "auto indent", kSetupToggle, &S::auto_indent, "off", "on "},
    {3, 34, "word wrap", kSetupToggle, &S::word_wrap, "off", "on "},
    {4, 34, "right margin", kSetupNumber, &S::right_margin, "11", "230"},
    {5, 34, "tab conversion", kSetupToggle, &S::tab_conversion, "tabs  ", "spaces"},
    {6, 34, "tab stops", kSetupAction, nullptr, "", ""},
    {8, 34, "print header", kSetupToggle, &S::print_header, "no ", "yes"},
    {9, 34, "print line nos", kSetupToggle, &S::print_line_nos, "no ", "yes"},
    {10, 34, "page height", kSetupNumber, &S::page_height, "10", "200"},
    {11, 34, "page width", kSetupNumber, &S::page_width, "10", "230"},
    {12, 34, "top margin", kSetupNumber, &S::top_margin, "0", "99"},
    {13, 34, "bottom margin", kSetupNumber, &S::bottom_margin, "0", "99"},
    {14, 34, "left margin", kSetupNumber, &S::left_margin, "0", "99"},
    {15, 34, "setup string", kSetupAction, nullptr, "", ""},
    {16, 34, "reset string", kSetupAction, nullptr, "", ""},
    {20, 34, "save setup values", kSetupAction, nullptr, "", ""},
};
// clang-format on

enum SetupItemNumber {
    // These numbers are indexes into kItems, so a row added, removed or moved in the table shifts
    // the numbers after it, and they must be changed here too. Nothing checks the match at compile
    // time: "tab stops" is 21 because 21 rows stand before it.
    kItemHelp = 0,
    kItemCursorType = 1,
    kItemEoln = 2,
    kItemUserPrograms = 4,
    kItemMacros = 5,
    kItemSwapPath = 12,
    kItemColours = 14,
    kItemTabStops = 21,
    kItemSetupString = 29,
    kItemResetString = 30,
    kItemSave = 31,
};

constexpr int kLeftColumn = 4;
// The table holds the whole left column first, items 0 to 16, then the right one, 17 to 31.
// first_of_column and last_of_column rest on that split, so a new left item must go before this
// index and raise it.
constexpr int kFirstRightItem = 17;
constexpr int kLastItem = kSetupItems - 1;

struct Heading {
    int row, col;
    const char* text;
};
// Headings take rows that no item of their column uses (12 and 16 on the left, 1 and 7 on the
// right), two columns left of the labels.
constexpr Heading kHeadings[] = {
    {12, 2, "Files"}, {16, 2, "Video"}, {1, 32, "Format"}, {7, 32, "Printing"}};

bool in_left_column(int n) {
    return kItems[n].col == kLeftColumn;
}

int first_of_column(bool left) {
    return left ? 0 : kFirstRightItem;
}

int last_of_column(bool left) {
    return left ? kFirstRightItem - 1 : kLastItem;
}

// Right: the first item of the other column, in table order from n and
// wrapping, whose row is not above n's.
int right_move(int n) {
    // The target is the column n is not in, so this key also leads from the right column back to
    // the left. From "keyboard macros" (row 7) it finds "print header" (row 8); from "tab stops"
    // (item 21, row 6) the search runs past 31, wraps to 0 and stops at "user programs" (row 6).
    const bool to_left = !in_left_column(n);
    for (int step = 1; step <= kLastItem; ++step) {
        const int i = (n + step) % kSetupItems;
        if (in_left_column(i) == to_left && kItems[i].row >= kItems[n].row) return i;
    }
    // Both columns end on row 20, so with the present table the loop has always returned by now.
    return last_of_column(to_left);
}

// Left: the last item of the other column whose row is not below n's.
int left_move(int n) {
    const bool to_left = !in_left_column(n);
    int found = -1;
    // Rows rise within a column, so the last match is the nearest one at or above n's row:
    // "keyboard macros" (row 7) leads to "tab stops" (row 6), where right_move would give row 8.
    for (int i = first_of_column(to_left); i <= last_of_column(to_left); ++i) {
        if (kItems[i].row <= kItems[n].row) found = i;
    }
    // "Help" on row 1 has no right item at or above it, as that column starts on row 2; the bar
    // then goes to item 17.
    return found >= 0 ? found : first_of_column(to_left);
}

void print_label(Window* w, int n, int selector) {
    wprint(w, kItems[n].row, kItems[n].col, "@c[%d]%s", selector, kItems[n].label);
}

void draw_menu(Window* w) {
    wprint(w, 2, 2, "@c[%d]Miscellaneous", kSelBorder);
    for (const Heading& h : kHeadings) wprint(w, h.row, h.col, "%s", h.text);
    for (int n = 0; n < kSetupItems; ++n) {
        print_label(w, n, kSelHighlight);
        show_setup_value(w, kItems[n]);
    }
}

// Waits for a key over a help page and closes it.
void show_page_and_wait(Window* page) {
    if (!page) return;
    read_raw_key(page, 1, 1);
    close_window(page);
}

void general_help() {
    set_cursor_kind(kCursorHidden);
    show_page_and_wait(open_setup_help(6, 75, 2, 'S', "Setup"));
    restore_cursor_kind();
}

// Help on the Help item is the general page, reached through its own action. For the others the
// item number is also the page number under subject 's', so the order of the table and the help
// pages must agree.
void item_help(Window* w, int n) {
    if (n == kItemHelp) {
        act_on_setup_item(w, n);
        return;
    }
    print_label(w, n, kSelField);
    set_cursor_kind(kCursorHidden);
    // The page starts below the item's row in the upper half and at 2 for the rest: row 10 gives
    // 15, row 11 gives 2.
    const int top = kItems[n].row < 11 ? kItems[n].row + 5 : 2;
    show_page_and_wait(open_setup_help(top, 75, n, 's', kItems[n].label));
    restore_cursor_kind();
    print_label(w, n, kSelHighlight);
}

void flip(uint16_t& value) {
    // Any value other than 0 counts as on, so a stored 2 becomes 0 and the next flip gives 1.
    value = value == 0 ? 1 : 0;
}

void edit_item_number(Window* w, const SetupItem& item) {
    uint16_t& field = setup().*item.value;
    // The editing works on an int copy; the setting changes only when edit_number returns 1, and
    // any other result leaves it as it was.
    int value = field;
    window_goto(w, item.row, item.col + kSetupValueShift);
    int minimum = 0, maximum = 0;
    number_range(item, &minimum, &maximum);
    if (edit_number(w, minimum, maximum, &value, false) == 1) field = static_cast<uint16_t>(value);
}

// The entries of kActions take no arguments, so these small functions supply them.
void setup_string_dialog() {
    printer_string_dialog(false);
}
void reset_string_dialog() {
    printer_string_dialog(true);
}
void save_setup_values() {
    save_setup(editor().frame);
}

struct Action {
    int item;
    void (*run)();
};
// Each kSetupAction item needs an entry here, and so does "eoln symbol", whose kSetupChar kind
// takes the same path. An item without one would do nothing on Enter.
constexpr Action kActions[] = {
    {kItemHelp, general_help},
    {kItemEoln, eoln_symbol_dialog},
    {kItemUserPrograms, user_programs_dialog},
    {kItemMacros, keyboard_macros_dialog},
    {kItemSwapPath, swap_path_dialog},
    {kItemColours, colours_dialog},
    {kItemTabStops, tab_stops_dialog},
    {kItemSetupString, setup_string_dialog},
    {kItemResetString, reset_string_dialog},
    {kItemSave, save_setup_values},
};

void act_on_action(int n) {
    for (const Action& a : kActions) {
        if (a.item == n) a.run();
    }
}

// The one place where the "split screen" setting reaches the screen: two
// panes (with one file open, its window stays whole) or one window.
int apply_split_setting(View* v) {
    // From the main menu there is no view, so nothing is laid out and only the setting is
    // returned.
    if (!v || !view_window(*v)) return setup().split_screen;
    if (setup().split_screen != 0) {
        split_windows(*v);
    } else {
        zoom_window(*v);
    }
    return setup().split_screen;
}

}  // namespace

// A number out of range gives item 0, so the reference is always valid; act_on_setup_item ignores
// such a number instead.
const SetupItem& setup_item(int n) {
    return kItems[n < 0 || n > kLastItem ? 0 : n];
}

void act_on_setup_item(Window* w, int n) {
    if (n < 0 || n > kLastItem) return;
    const SetupItem& item = kItems[n];
    if (item.kind == kSetupToggle) {
        flip(setup().*item.value);
        // setup_menu restored the cursor before the value was flipped, so it must be done again
        // for the new type.
        if (n == kItemCursorType) restore_cursor_kind();
    } else if (item.kind == kSetupNumber) {
        edit_item_number(w, item);
    } else {
        act_on_action(n);
    }
}

// Up and Down follow the table order through both columns: Down from "snow removal" (16) goes to
// "auto indent" (17), and from 31 to 0. n must already be in range.
int setup_item_after_key(int n, uint8_t key) {
    switch (key) {
        case KEY_UP:
            return n == 0 ? kLastItem : n - 1;
        case KEY_DOWN:
            return n == kLastItem ? 0 : n + 1;
        case KEY_HOME:
            return 0;
        case KEY_END:
            return kLastItem;
        case KEY_RIGHT:
            return right_move(n);
        case KEY_LEFT:
            return left_move(n);
        default:
            return n;
    }
}

Window* open_setup_help(int top, int right, int page, char subject, const char* title) {
    return open_help(top, right, page, subject, title, "<space> to continue");
}

// Changes go straight into setup(), so Esc ends the menu without undoing them. The bar starts on
// Help each time.
int setup_menu(View* v) {
    const uint16_t split_before = setup().split_screen;
    Window* w = open_window(true, 3, 15, 22, 62, "SET UP", "<Esc> to exit Setup", kClassMenus);
    draw_menu(w);
    int n = 0;
    for (;;) {
        set_cursor_kind(kCursorHidden);
        print_label(w, n, kSelField);
        const uint8_t key = get_command_key(w, kItems[n].row, kItems[n].col, nullptr);
        restore_cursor_kind();
        print_label(w, n, kSelHighlight);
        if (key == KEY_ESC) break;
        if (key == KEY_ENTER || key == ' ') {
            act_on_setup_item(w, n);
            // The value is shown again after every action, since a dialog may have changed it as
            // well as a flip or an edit.
            show_setup_value(w, kItems[n]);
        } else if (key == 'H' || key == 'h' || key == KEY_ALT_H) {
            item_help(w, n);
        } else {
            n = setup_item_after_key(n, key);
        }
    }
    close_window(w);
    // Only the net change counts: "split screen" flipped twice leaves the panes alone. The menu
    // window is closed first, so the new layout is not made under it.
    if (setup().split_screen != split_before) return apply_split_setting(v);
    return setup().split_screen;
}

void setup_command(View& v, int /*count*/) {
    // Setup edits the values in place, so the old ones must be copied before the menu runs to be
    // compared afterwards.
    uint16_t stops_before[kTabStops];
    std::memcpy(stops_before, setup().tab_stops, sizeof stops_before);
    const uint16_t eoln_before = setup().eoln_symbol;
    const uint16_t split_before = setup().split_screen;
    const uint16_t lines_before = setup().ega_43;
    setup_menu(&v);
    // The text is drawn with the tab stops and the eoln symbol: the panes
    // put back from before Setup show the old ones, unless Setup laid them
    // out again itself.
    const bool laid_out = setup().split_screen != split_before || setup().ega_43 != lines_before;
    if (!laid_out && (std::memcmp(stops_before, setup().tab_stops, sizeof stops_before) != 0 ||
                      setup().eoln_symbol != eoln_before)) {
        lay_out_panes(v);
    }
    redraw_status_area();
}
