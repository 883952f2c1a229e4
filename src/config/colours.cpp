// SET COLORS: the class list, the attribute row, the palette with its marker
// and the sample window. Changes go straight into the colour table; windows
// opened afterwards take them.
#include "config/colours.h"

#include "settings/setup_values.h"
#include "ui/keycodes.h"
#include "ui/keys.h"
#include "ui/video.h"
#include "ui/window.h"

namespace {

constexpr int kClassesOffered = 7;
constexpr int kParts = 5;
// The position of a name is the class number k, which indexes setup().colours and picks the
// sample's colours, so this order has to match the table's.
constexpr const char* kClassNames[kClassesOffered] = {"Main edit", "Menus", "Help", "File names",
                                                      "Question",  "Setup", "Error"};
// Likewise the position here is the part number j, the second index into the colour table and the
// part given to next_colour.
constexpr const char* kPartNames[kParts] = {"Background", "Normal", "Highlight", "Border", "Field"};
// Twelve columns apart: the longest name, Background, fills 2 to 11 and leaves two blanks before
// 14.
constexpr int kPartColumns[kParts] = {2, 14, 26, 38, 50};

constexpr int kPaletteRow = 12;
constexpr int kMarkerRow = 11;
constexpr int kPartRow = 9;
constexpr uint8_t kMarker = 0x1F;

// The sample: a framed box of 7 rows and 13 columns at window row 1, column 47.
constexpr int kSampleRow = 1, kSampleCol = 47, kSampleRows = 7, kSampleCols = 13;
constexpr uint8_t kTopLeft = 0xC9, kTopRight = 0xBB, kBottomLeft = 0xC8, kBottomRight = 0xBC,
                  kHorizontal = 0xCD, kVertical = 0xBA;

void put_at(const Window* w, int row, int col, uint8_t ch) {
    window_goto(w, row, col);
    put_char(w, ch);
}

// The edges stop short of the corners, which are put last. The sample box, at row 1 and column 47
// with 7 rows and 13 columns, ends at row 7 and column 59.
void draw_box(const Window* w, int top, int left, int rows, int cols) {
    const int bottom = top + rows - 1, right = left + cols - 1;
    for (int c = left + 1; c < right; ++c) {
        put_at(w, top, c, kHorizontal);
        put_at(w, bottom, c, kHorizontal);
    }
    for (int r = top + 1; r < bottom; ++r) {
        put_at(w, r, left, kVertical);
        put_at(w, r, right, kVertical);
    }
    put_at(w, top, left, kTopLeft);
    put_at(w, top, right, kTopRight);
    put_at(w, bottom, left, kBottomLeft);
    put_at(w, bottom, right, kBottomRight);
}

void draw_palette(Window* w) {
    for (int c = 0; c < 16; ++c) {
        // Colour c takes columns 5 + 3c to 7 + 3c, so 15 ends at column 52. The attribute is set
        // directly, which is why set_attr has to follow the loop.
        w->attr_current = static_cast<uint8_t>(c);
        wprint(w, kPaletteRow, 5 + 3 * c, "[[[");
        wprint(w, kPaletteRow + 1, 5 + 3 * c, "[[[");
    }
    set_attr(w, kSelNormal);
}

void draw_classes(Window* w, int selected) {
    for (int k = 0; k < kClassesOffered; ++k) {
        const int selector = k == selected ? kSelNormal : kSelHighlight;
        wprint(w, k + 1, 2, "@c[%d]%s", selector, kClassNames[k]);
    }
    wprint(w, 2, 22, "@c[%d]- Instructions -", kSelNormal);
    wprint(w, 4, 15, "Use \x18\x19 to select window type");
    wprint(w, 5, 15, "Use \x1b\x1a to select attribute");
    wprint(w, 6, 15, "Use <Space> to select colors");
}

void draw_marker(Window* w, uint8_t value) {
    set_attr(w, kSelNormal);
    // The whole row is blanked first, which removes the marker of the previous value.
    wprint(w, kMarkerRow, 1, "@[%d, ]", w->inner_cols);
    window_goto(w, kMarkerRow, 3 * value + 6);
    // Column 3 * value + 6 is the middle of the colour's three cells: value 4 gives 18, within 17
    // to 19. A stored value can be any byte, and 255 would give 771, so a marker beyond the window
    // is not drawn.
    if (3 * value + 6 <= w->inner_cols) put_char(w, kMarker);
}

// The sample is drawn with the class's attributes, then the dialog takes its
// own back.
void draw_sample(Window* w, int colour_class) {
    set_window_colours(w, colour_class);
    // clear_block is given the window's own position added in, while draw_box below takes
    // positions within the window.
    clear_block(w->attr_border, w->top + kSampleRow, w->left + kSampleCol, kSampleRows,
                kSampleCols);
    set_attr(w, kSelBorder);
    draw_box(w, kSampleRow, kSampleCol, kSampleRows, kSampleCols);
    wprint(w, 2, 49, "Prompt");
    wprint(w, 3, 49, "@c[%d]Normal", kSelNormal);
    wprint(w, 4, 49, "@c[%d]Highlight", kSelHighlight);
    wprint(w, 5, 49, "@c[%d]Field", kSelField);
    set_window_colours(w, kClassColours);
}

void draw_parts(Window* w, int selected) {
    for (int j = 0; j < kParts; ++j) {
        const int selector = j == selected ? kSelNormal : kSelHighlight;
        wprint(w, kPartRow, kPartColumns[j], "@c[%d]%s@c[%d]", selector, kPartNames[j], kSelNormal);
    }
}

// One class: blanks change the selected colour, Left and Right choose the
// part j, which stays chosen for the next class; any other key ends it and
// is returned.
uint8_t edit_class(Window* w, int k, int& j) {
    for (;;) {
        // A reference into the live table, so each blank takes effect at once and Esc does not
        // undo it. It is taken anew on every turn because j may have changed.
        uint8_t& value = setup().colours[k][j];
        draw_marker(w, value);
        draw_sample(w, k);
        draw_parts(w, j);
        const uint8_t key = get_command_key(w, kPartRow, 2, nullptr);
        if (key == ' ') {
            value = next_colour(j, value);
        } else if (key == KEY_LEFT) {
            j = j == 0 ? kParts - 1 : j - 1;
        } else if (key == KEY_RIGHT) {
            j = j == kParts - 1 ? 0 : j + 1;
        } else {
            // Up, Down and Esc are left to colours_dialog; for any other key it comes back with
            // the same k.
            return key;
        }
    }
}

}  // namespace

uint8_t next_colour(int part, uint8_t value) {
    const int last = part == kBackground || part == kField ? 7 : 15;
    // Testing with >= also brings back a stored value outside the range: Background goes from 7 to
    // 0, Normal from 7 to 8, and 200 becomes 0 for either.
    return value >= last ? 0 : static_cast<uint8_t>(value + 1);
}

void colours_dialog() {
    Window* w = open_window(true, 7, 6, 15, 62, "SET COLORS", "<Esc> to exit", kClassColours);
    if (!w) return;
    draw_palette(w);
    // Hidden only after the window has opened, so the early return above has no cursor to restore.
    set_cursor_kind(kCursorHidden);
    // j lives outside the loop so that the chosen part carries over when k moves to another class.
    int k = 0, j = 0;
    for (;;) {
        draw_classes(w, k);
        const uint8_t key = edit_class(w, k, j);
        if (key == KEY_ESC) break;
        if (key == KEY_UP) k = k == 0 ? kClassesOffered - 1 : k - 1;
        if (key == KEY_DOWN) k = k == kClassesOffered - 1 ? 0 : k + 1;
    }
    restore_cursor_kind();
    close_window(w);
}
