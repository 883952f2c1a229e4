// The ASCII table: one window of 17 rows, drawn page by page in one of four
// layouts (control codes, printable codes, and two kinds of upper codes with
// the key that gives them).
#include "ui/ascii_table.h"

#include "ui/keycodes.h"
#include "ui/keys.h"
#include "ui/video.h"
#include "ui/window.h"

namespace {
// Holds the page start between calls, so the window reopens on the page it was closed on.
AsciiTableState g_ascii;

// Indexed by the code itself; only the pages at 0 and 16 read it, so the index stays within 0 to
// 31.
constexpr const char* kControlNames[32] = {
    "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "HT",  "LF",
    "VT",  "FF",  "CR",  "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
    "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US",
};

constexpr int kLines = 16;
constexpr uint8_t kBar = 0xB3;

}  // namespace

// Below 32 a page holds 16 codes, one per row; from 32 on it holds 32, with b on the left and b +
// 16 on the right.
void draw_ascii_page(Window* w, int f) {
    const char* header = f < 32    ? "@c[%d]Dec Hex   Ctrl Abr @c[%d]"
                         : f < 128 ? "@c[%d]Dec Hex   Dec Hex  @c[%d]"
                                   : "@c[%d]Hex key   Hex Key@c[%d]";
    wprint(w, 1, 1, header, kSelBorder, kSelNormal);
    clear_to_line_end(w);
    for (int i = 0; i < kLines; ++i) {
        const int b = f + i, row = i + 2;
        if (f < 32) {
            wprint(w, row, 1, "%3d  %2x  %c ^%c  %-3s ", b, b, b == 0 ? ' ' : b, b + 0x40,
                   kControlNames[b]);
        } else if (f < 128) {
            wprint(w, row, 1, "%3d %2x %c %c%3d %2x %c ", b, b, b, kBar, b + 16, b + 16, b + 16);
        } else if (f < 160) {
            // The right half is b + 16, so its key is (b + 16) - 0x40 = b - 0x30: 80h gives ^@ and
            // 90h gives ^P.
            wprint(w, row, 1, " %2x ^%c %c %c %2x ^%c %c ", b, b - 0x40, b, kBar, b + 16, b - 0x30,
                   b + 16);
        } else {
            wprint(w, row, 1, " %2x  %c %c %c %2x  %c %c ", b, b - 0x80, b, kBar, b + 16, b - 0x70,
                   b + 16);
        }
        // Row lengths differ between layouts, so this removes what a longer row of the previous
        // page left.
        clear_to_line_end(w);
    }
}

AsciiTableState& ascii_table_state() {
    return g_ascii;
}

void reset_ascii_table() {
    g_ascii = AsciiTableState{};
}

// Steps 0, 16, 32, 64 and so on to 224, then wraps to 0.
uint16_t ascii_page_down(uint16_t f) {
    if (f < 32) return static_cast<uint16_t>(f + 16);
    if (f < 224) return static_cast<uint16_t>(f + 32);
    return 0;
}

// The exact reverse: 64 goes to 32, 32 to 16, and 0 wraps to 224.
uint16_t ascii_page_up(uint16_t f) {
    if (f == 0) return 224;
    return static_cast<uint16_t>(f <= 32 ? f - 16 : f - 32);
}

void ascii_table_command(View&, int) {
    Window* w = open_window(true, 3, 55, 19, 21, "ASCII Table", "<Esc> to exit", kClassHelp);
    if (!w) return;
    set_cursor_kind(kCursorHidden);
    for (;;) {
        draw_ascii_page(w, g_ascii.first);
        // Keys other than Esc, Up and Down just redraw the same page.
        const uint8_t key = get_command_key(w, 1, 1, nullptr);
        if (key == KEY_ESC) break;
        if (key == KEY_UP) g_ascii.first = ascii_page_up(g_ascii.first);
        if (key == KEY_DOWN) g_ascii.first = ascii_page_down(g_ascii.first);
    }
    restore_cursor_kind();
    close_window(w);
}
