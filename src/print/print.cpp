// "Print a file": the chooser, the Print Parameters dialog, the file loaded
// into the text store under "Loading File", and the pages sent under
// "Printing File". The printer job ends with the printing, so that a printer
// command sees the end of its input at once.
#include "print/print.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/files.h"
#include "platform/progress.h"
#include "platform/report.h"
#include "print/pages.h"
#include "settings/setup_values.h"
#include "store/load.h"
#include "store/store.h"
#include "store/swap.h"
#include "ui/chooser.h"
#include "ui/field.h"
#include "ui/keycodes.h"
#include "ui/keys.h"
#include "ui/menu.h"
#include "ui/setup_item.h"
#include "ui/video.h"
#include "ui/window.h"

namespace {

// Holds the print title between runs of the dialog: edit_parameter_text writes into it through
// print_title, and print_loaded_file passes it on to the page header.
PrintState g_print;

constexpr int kTextField = 30;
constexpr const char* kPrinterFailed = "The printer did not take the file (see TOQ_PRINTER)";

// The three accessors below let the constexpr item table name a buffer without holding its
// address: edit_parameter_text calls them when the item is edited.
char* print_title() {
    return g_print.title;
}
char* setup_string_text() {
    return setup().setup_string;
}
char* reset_string_text() {
    return setup().reset_string;
}

using S = SetupValues;

// clang-format off
constexpr SetupItem kParameters[] = {
    {1, 3, "print header", kSetupToggle, &S::print_header, "no ", "yes", nullptr},
    {2, 3, "print line nos", kSetupToggle, &S::print_line_nos, "no ", "yes", nullptr},
    {3, 3, "title", kSetupText, nullptr, "", "", print_title, sizeof(PrintState::title)},
    {5, 3, "page height", kSetupNumber, &S::page_height, "10", "200", nullptr},
    {6, 3, "page width", kSetupNumber, &S::page_width, "10", "230", nullptr},
    {7, 3, "top margin", kSetupNumber, &S::top_margin, "0", "99", nullptr},
    {8, 3, "bottom margin", kSetupNumber, &S::bottom_margin, "0", "99", nullptr},
    {9, 3, "left margin", kSetupNumber, &S::left_margin, "0", "99", nullptr},
    {11, 3, "setup string", kSetupText, nullptr, "", "", setup_string_text, sizeof(S::setup_string)},
    {12, 3, "reset string", kSetupText, nullptr, "", "", reset_string_text, sizeof(S::reset_string)},
};
// clang-format on
constexpr int kParameterCount = sizeof kParameters / sizeof kParameters[0];

int value_col(const SetupItem& item) {
    return item.col + kSetupValueShift;
}

// A two-valued item: blank flips, Y and N set; Esc gives 0, a change 1, any
// other key itself.
int edit_toggle(Window* w, const SetupItem& item) {
    // The table gives toggles and numbers a pointer to member, so this reference is the live
    // setting and a change takes effect at once.
    uint16_t& value = setup().*item.value;
    show_setup_value(w, item);
    const uint8_t key = get_command_key(w, item.row, value_col(item), nullptr);
    int result = key;
    if (key == KEY_ESC) {
        result = 0;
    } else if (key == ' ') {
        value = value == 0 ? 1 : 0;
        result = 1;
    } else if (key == 'Y' || key == 'y' || key == 'N' || key == 'n') {
        // The comparisons bind tighter than the conditional: Y or y stores 1, and N or n stores 0.
        // The result is 1 even when the value was already so, which moves the dialog on to the
        // next item.
        value = key == 'Y' || key == 'y' ? 1 : 0;
        result = 1;
    }
    show_setup_value(w, item);
    return result;
}

// Edits an int copy, because the setting is 16 bits wide and edit_number takes an int. Only a
// result of 1 writes the copy back; after any other result the setting keeps its old value. The
// range comes from the item's own table row.
int edit_parameter_number(Window* w, const SetupItem& item) {
    uint16_t& field = setup().*item.value;
    int value = field;
    window_goto(w, item.row, value_col(item));
    int minimum = 0, maximum = 0;
    number_range(item, &minimum, &maximum);
    const int result = edit_number(w, minimum, maximum, &value, true);
    if (result == 1) field = static_cast<uint16_t>(value);
    return result;
}

// Texts longer than the field (a 40-character printer string) are kept
// whole unless the user changes them.
int edit_parameter_text(Window* w, const SetupItem& item) {
    // Edits a copy of at most 30 characters and its 0. A longer setting is therefore seen only in
    // part, and the copy must not be written back blindly.
    char* setting = item.text();
    const size_t size = static_cast<size_t>(item.text_size);
    char copy[kTextField + 1];
    setting_text(copy, setting, std::min(size, sizeof copy));
    const size_t shown = std::strlen(copy);
    window_goto(w, item.row, value_col(item));
    const int result = edit_field(w, kTextField, copy, true);
    // The setting counts as changed when the length differs or one of the shown characters does. A
    // 40-character string shown as 30 and left alone compares equal and keeps all 40; after one
    // edit the field's text alone becomes the setting.
    const bool changed = std::strlen(copy) != shown || std::memcmp(copy, setting, shown) != 0;
    if (result != 0 && changed) set_setting_text(setting, size, copy);
    // Drawn again after Esc too, so that the screen shows the stored text and not the abandoned
    // edit.
    show_setup_value(w, item);
    return result;
}

// Results have one meaning for all three kinds: 0 leaves the dialog, 1 goes to the next item, and
// anything else is a key for print_parameters to act on.
int edit_parameter(Window* w, const SetupItem& item) {
    switch (item.kind) {
        case kSetupToggle:
            return edit_toggle(w, item);
        case kSetupNumber:
            return edit_parameter_number(w, item);
        default:
            return edit_parameter_text(w, item);
    }
}

// True when the dialog ended with PgDn; its window then stays open.
bool print_parameters() {
    Window* w =
        open_window(true, 11, 29, 14, 52, "Print Parameters", "<PgDn> to print", kClassQuestion);
    // A window that cannot be opened counts as a cancelled dialog, so nothing is loaded or
    // printed.
    if (!w) return false;
    for (const SetupItem& item : kParameters) {
        wprint(w, item.row, item.col, "@c[%d]%s", kSelHighlight, item.label);
        show_setup_value(w, item);
    }
    int i = 0;
    for (;;) {
        const int result = edit_parameter(w, kParameters[i]);
        if (result == KEY_PGDN) return true;
        if (result == 0) {
            close_window(w);
            return false;
        }
        // Both directions wrap. With ten items, down from 9 gives 10 % 10 = 0, and up from 0 gives
        // 9 % 10 = 9; adding the count less one keeps the index from going negative. Any other key
        // leaves i alone, and the same item is edited again.
        if (result == 1 || result == KEY_DOWN) i = (i + 1) % kParameterCount;
        if (result == KEY_UP) i = (i + kParameterCount - 1) % kParameterCount;
    }
}

// A small box on row 15, left of the screen's middle by shift columns.
Window* open_box(int width, int shift, const char* prompt, int colour_class) {
    return open_window(true, 15, kPlacementCols / 2 - shift, 3, width, "", prompt, colour_class);
}

// The chosen file alone in the store, in slot 0 with the chosen name.
bool load_for_printing() {
    Window* box = open_box(16, 7, "", kClassQuestion);
    wprint(box, 1, 2, "Loading File");
    set_cursor_kind(kCursorHidden);
    notice_drawn();
    StoreState& s = store_state();
    const FileSlot chosen = s.slots[s.current_slot];
    empty_store();
    std::snprintf(s.slots[0].name, sizeof s.slots[0].name, "%s", chosen.name);
    std::snprintf(s.slots[0].path, sizeof s.slots[0].path, "%s", chosen.path);
    View view;
    const bool loaded = load_file(&view) == 1;
    if (loaded) cur_pos(kCurrent) = cur_pos(kTop);
    restore_cursor_kind();
    close_window(box);
    return loaded;
}

// The box reaches the terminal once the printing has lasted (between lines,
// platform/progress.h) and at every wait on a printer that takes its time,
// which answers Esc.
void print_loaded_file() {
    Window* box = open_box(21, 9, "<Esc> to halt", kClassMainEdit);
    wprint(box, 1, 4, "Printing File");
    set_cursor_kind(kCursorHidden);
    notice_drawn();
    const PageSetup page = page_setup_from_settings(store_state().slots[0].name, g_print.title);
    const PrintEnd end = print_text(page);
    bool halted = false;
    const bool job_ok = printer_close(&halted);
    restore_cursor_kind();
    close_window(box);
    if (!halted && (end == kPrintFailed || !job_ok)) report_error(kPrinterFailed);
}

}  // namespace

PrintState& print_state() {
    return g_print;
}

void reset_print() {
    g_print = PrintState{};
}

void print_file() {
    // The chooser is given the current slot's path and name, and load_for_printing takes the file
    // from that same slot.
    FileSlot& slot = store_state().slots[store_state().current_slot];
    Window* chooser = choose_file(11, 9, "Print File", slot.path, slot.name, true);
    if (!chooser) return;
    if (print_parameters()) {
        if (load_for_printing()) print_loaded_file();
        // Needed whether or not the load succeeded, since the store was emptied and used either
        // way. When the dialog was cancelled the store was not touched, and this is skipped.
        close_swap_file();
    }
    // The parameter dialog is still open after PgDn and already closed after Esc; this one call
    // serves both cases.
    close_windows_to(chooser);
}
