// Rows 1 and 2 of the main frame: which command line is shown, and the status
// line's fields with the change-only update of line and column.
#include "editor/status_line.h"

#include <cstdio>
#include <cstring>

#include "editor/editor.h"
#include "store/store.h"
#include "ui/keycodes.h"
#include "ui/keys.h"
#include "ui/video.h"
#include "ui/window.h"

namespace {

constexpr const char* kCommandLines[2] = {
    "TOQ: Help Insert Erase Pointer Goto Copy Move Zap Undel Locate Replace Quit Next",
    "TOQ: Write Append Format Other Bridge Dos eXecute Text (Y)ascii Setup Next",
};

// Status line columns.
constexpr int kModeCol = 27;
constexpr int kGraphicsCol = 44;
constexpr int kSizeTextCol = 57;

// A number's place on row 2: its column and its width, the blanks up to the
// next text included, so that a shorter number clears what a longer one left.
struct StatusField {
    int col;
    int width;
};
constexpr StatusField kLineField = {7, 6};  // "%5u"
// In a file of more than 99,999 lines the line number takes the blank
// before "Col:" too: up to 9,999,999 fits.
constexpr StatusField kWideLineField = {7, 7};
constexpr uint32_t kNarrowLines = 99999;
constexpr StatusField kColumnField = {19, 7};  // "%4u": every display column fits
constexpr StatusField kSizeField = {63, 5};    // "%4uK", or "%4uM" past 9999K
constexpr StatusField kFreeField = {75, 5};

Window* frame() {
    return editor().frame;
}

// Exactly the field's width is written: the text and blanks after it, or
// asterisks when the text would reach into the next field.
void write_field(StatusField f, const char* text) {
    char cells[16];
    const int n = static_cast<int>(std::strlen(text));
    for (int i = 0; i < f.width; ++i) cells[i] = n > f.width ? '*' : i < n ? text[i] : ' ';
    cells[f.width] = '\0';
    wprint(frame(), 2, f.col, "%s", cells);
}

// Numbers as unsigned text: a 16-bit wprint argument would show line 40000 as
// a negative number.
void write_number(StatusField f, const char* format, unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, format, value);
    write_field(f, text);
}

void write_line_number(int line) {
    const bool wide = cur_pos(kBottom).line >= kNarrowLines;
    write_number(wide ? kWideLineField : kLineField, "%5u", static_cast<unsigned>(line) + 1);
}

void write_column(int col) {
    write_number(kColumnField, "%4u", static_cast<unsigned>(col));
}

// Kilobytes while they fit in four digits, then megabytes.
void write_kilobytes(StatusField f, uint32_t kb) {
    if (kb <= 9999) {
        write_number(f, "%4uK", kb);
    } else {
        write_number(f, "%4uM", kb / 1024);
    }
}

}  // namespace

void set_insert_mode(int value) {
    editor().insert_mode = value ? 1 : 0;
    wprint(frame(), 2, kModeCol, "%s", editor().insert_mode ? "Insert   " : "Overwrite");
}

void set_graphics_mode(int value) {
    editor().graphics = value ? 1 : 0;
    wprint(frame(), 2, kGraphicsCol, "%s", editor().graphics ? "Graphics" : "        ");
}

void show_command_line() {
    const uint8_t pending = editor().pending_key;
    if (pending == KEY_PGUP || pending == KEY_PGDN) return;
    const int n = editor().command_line == 2 ? 2 : 1;
    window_goto(frame(), 1, 1);
    print_command_line(frame(), kCommandLines[n - 1]);
}

void next_command_line() {
    EditorState& e = editor();
    e.command_line = static_cast<int16_t>(e.command_line % 2 + 1);
    show_command_line();
}

void redraw_status_area() {
    show_command_line();
    window_goto(frame(), 2, 1);
    clear_to_line_end(frame());
    set_insert_mode(editor().insert_mode);
    set_graphics_mode(editor().graphics);
    wprint(frame(), 2, 1, "@c[%d]Line:        Col:", kSelHighlight);
    wprint(frame(), 2, kSizeTextCol, "Size:       Free:@c[%d]", kSelNormal);
    show_size_free();
    // The labels blanked the numbers: the next update writes them again.
    editor().status_line = -1;
    editor().status_col = -1;
}

void status_update(int line, int col) {
    EditorState& e = editor();
    set_cursor_kind(kCursorHidden);
    if (line != e.status_line) {
        write_line_number(line);
        e.status_line = line;
    }
    if (col != e.status_col) {
        write_column(col);
        e.status_col = col;
    }
    restore_cursor_kind();
}

void status_write(int line, int col) {
    set_cursor_kind(kCursorHidden);
    write_line_number(line);
    write_column(col);
    restore_cursor_kind();
}

void show_size_figures(uint32_t size_kb, uint32_t free_kb) {
    write_kilobytes(kSizeField, size_kb);
    write_kilobytes(kFreeField, free_kb);
}
