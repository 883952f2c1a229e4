// Set Tab Stops, EOLN SYMBOL, SWAP PATH and the PRINTER SETUP/RESET STRING
// dialogs. Each edits a copy and writes the setting only when its answer
// ends with Enter.
#include "config/setup_dialogs.h"

#include <cstring>

#include "ui/field.h"
#include "ui/keycodes.h"
#include "ui/keys.h"
#include "ui/setup_item.h"
#include "ui/video.h"
#include "ui/window.h"

namespace {

// The marks serve three ways: as characters on the screen, as the contents of the format line, and
// as keys that edit_format_line accepts.
constexpr uint8_t kStopMark = '>';
constexpr uint8_t kNoStopMark = '.';

void show_tab_column(Window* w, int c, uint8_t mark) {
    // Only the drawing is skipped. The line still holds the mark, so a stop in a covered column
    // survives the dialog.
    if (c > w->inner_cols) return;  // the last columns lie under the frame
    window_goto(w, 2, c);
    put_char(w, mark);
}

// The format line edited until Enter (true) or Esc.
bool edit_format_line(Window* w, char line[kFormatColumns]) {
    // c counts columns from 1, as the stops do, so its mark is line[c - 1]. The key tests below
    // keep Left and Right within 1 to kFormatColumns.
    int c = 1;
    for (;;) {
        wprint(w, 1, 8, "%4d", c);
        const uint8_t key = get_command_key(w, 2, c, nullptr);
        if (key == KEY_ENTER) return true;
        if (key == KEY_ESC) return false;
        if (key == KEY_TAB || key == kStopMark || key == ' ' || key == kNoStopMark) {
            // Tab and ">" set a stop, a blank and "." remove one. Either way the cursor moves on,
            // except in the last column, where it stays.
            const uint8_t mark = key == KEY_TAB || key == kStopMark ? kStopMark : kNoStopMark;
            line[c - 1] = static_cast<char>(mark);
            show_tab_column(w, c, mark);
            if (c < kFormatColumns) ++c;
        } else if (key == KEY_LEFT && c > 1) {
            --c;
        } else if (key == KEY_RIGHT && c < kFormatColumns) {
            ++c;
        } else if (key == KEY_HOME) {
            c = 1;
        } else if (key == KEY_END) {
            // The last column that shows; Right can still go on to kFormatColumns.
            c = w->inner_cols;
        }
    }
}

// A one-line text setting in a four-row box: the copy edited, written only
// when the field ends with Enter.
struct TextDialog {
    const char* title;
    const char* hint;
    int cols;  // the box's width
    const char* ask;
    int col;     // where the prompt and the field start
    int length;  // the field's, at most kMostText
};
// Bounds the text buffer in edit_text_setting: a field of 63 characters and its terminator fill
// all 64 bytes. A dialog with a longer field needs this raised first.
constexpr int kMostText = 63;

// size is the room in the setting itself, d.length what the user may type. The field works on the
// local copy, so Esc leaves the setting alone.
void edit_text_setting(char* setting, size_t size, const TextDialog& d) {
    Window* w = open_window(true, 14, 2, 4, d.cols, d.title, d.hint, kClassSetup);
    if (!w) return;
    wprint(w, 1, d.col, d.ask);
    char text[kMostText + 1];
    setting_text(text, setting, static_cast<size_t>(d.length) + 1);
    window_goto(w, 2, d.col);
    if (edit_field(w, d.length, text, false) == 1) set_setting_text(setting, size, text);
    close_windows_to(w);
}

void edit_printer_string(char* setting, const char* title) {
    // The size comes from setup_string for both printer strings, because setting is only a pointer
    // here; reset_string must therefore be at least as large.
    edit_text_setting(setting, sizeof setup().setup_string,
                      {title, "<Esc> to exit", 44, "Enter new string:", 2, 40});
}

}  // namespace

// Stops count from 1 and a 0 ends the list early: 9, 17, 0 puts marks at line[8] and line[16].
// Stops past the line are left out here and kept by tab_stops_from_line.
void tab_format_line(const uint16_t* stops, char line[kFormatColumns]) {
    std::memset(line, kNoStopMark, kFormatColumns);
    for (int i = 0; i < kTabStops && stops[i] != 0; ++i) {
        if (stops[i] <= kFormatColumns) line[stops[i] - 1] = static_cast<char>(kStopMark);
    }
}

void tab_stops_from_line(const char line[kFormatColumns], uint16_t* stops) {
    // The line shows 80 columns: stops beyond it stay as they were.
    uint16_t beyond[kTabStops];
    // These are set aside before the table is refilled in place, which would overwrite them. With
    // stops 5, 81, 90 and a line marked only at 9, the result is 9, 81, 90 and then zeros.
    int kept = 0;
    for (int i = 0; i < kTabStops && stops[i] != 0; ++i) {
        if (stops[i] > kFormatColumns) beyond[kept++] = stops[i];
    }
    int n = 0;
    // Going left to right gives ascending stops, and those past the line follow, so the order that
    // mend_tab_stops asks for on reading is kept.
    for (int c = 1; c <= kFormatColumns && n < kTabStops; ++c) {
        if (line[c - 1] == static_cast<char>(kStopMark)) stops[n++] = static_cast<uint16_t>(c);
    }
    // When the table fills up, the marks on the line win and the farthest stops are dropped.
    for (int i = 0; i < kept && n < kTabStops; ++i) stops[n++] = beyond[i];
    // Clears what is left of a longer old list, since the first 0 ends the table.
    for (int i = n; i < kTabStops; ++i) stops[i] = 0;
}

void tab_stops_dialog() {
    char line[kFormatColumns];
    tab_format_line(setup().tab_stops, line);
    Window* w = open_window(true, 14, 1, 8, 80, "Set Tab Stops", "<Esc> to exit", kClassSetup);
    if (!w) return;
    wprint(w, 1, 2, "@c[%d]Col:", kSelHighlight);
    wprint(w, 4, 2, "Use cursor keys to move the cursor on the format line.");
    wprint(w, 5, 2, "Use <Tab> key to set a tab stop, and <space> bar to remove one.");
    wprint(w, 6, 2, "When done, press <Enter> to accept, or <Esc> to abort.");
    set_attr(w, kSelNormal);
    for (int c = 1; c <= kFormatColumns; ++c)
        show_tab_column(w, c, static_cast<uint8_t>(line[c - 1]));
    const bool accepted = edit_format_line(w, line);
    close_windows_to(w);
    // The table itself is passed, not a copy, because its stops past the line are read from it
    // before it is rewritten.
    if (accepted) tab_stops_from_line(line, setup().tab_stops);
}

void eoln_symbol_dialog() {
    constexpr const char* kAsk = "Enter Ascii code for new symbol: ";
    Window* w = open_window(true, 12, 28, 5, 42, "EOLN SYMBOL", "", kClassSetup);
    if (!w) return;
    // Only the low byte is shown and offered. An accepted answer lies within 0 to 255, so storing
    // it clears the high byte.
    const uint8_t symbol = static_cast<uint8_t>(setup().eoln_symbol & 0xFF);
    wprint(w, 1, 3, "Current symbol is Ascii (%d) \"%c\"", symbol, symbol);
    wprint(w, 3, 3, "%s", kAsk);
    int value = symbol;
    // The prompt is 33 characters long, so the number field starts at column 36, right after its
    // last blank.
    window_goto(w, 3, 3 + static_cast<int>(std::strlen(kAsk)));
    if (edit_number(w, 0, 255, &value, false) == 1)
        setup().eoln_symbol = static_cast<uint16_t>(value);
    close_windows_to(w);
}

void close_swap_path(char* path, int size) {
    const size_t n = strnlen(path, static_cast<size_t>(size));
    // The slash and the terminator both need room: in 64 bytes a path of 62 characters still gets
    // its slash, one of 63 stays as it is. An empty path stays empty rather than turning into "/",
    // and strnlen keeps an unterminated one from being read past its end.
    if (n == 0 || n + 1 >= static_cast<size_t>(size) || path[n - 1] == '/') return;
    path[n] = '/';
    path[n + 1] = '\0';
}

void swap_path_dialog() {
    char* setting = setup().swap_path;
    edit_text_setting(setting, sizeof setup().swap_path,
                      {"SWAP PATH", "", 69, "Enter new path:", 3, kMostText});
    close_swap_path(setting, sizeof setup().swap_path);
}

void printer_string_dialog(bool reset) {
    if (reset) {
        edit_printer_string(setup().reset_string, "PRINTER RESET STRING");
    } else {
        edit_printer_string(setup().setup_string, "PRINTER SETUP STRING");
    }
}
