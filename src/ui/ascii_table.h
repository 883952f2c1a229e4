// The ASCII table window: all 256 codes in pages of 16 or 32, with their
// decimal and hexadecimal values, control names and key hints; the page
// shown last is shown again at the next call.
#pragma once
#include <cstdint>

struct AsciiTableState {
    uint16_t first = 0;  // first code of the page shown last
};

AsciiTableState& ascii_table_state();
void reset_ascii_table();

struct View;
// The ASCII table command (alt-Y) of the editing loop's table.
void ascii_table_command(View& v, int count);
// Draws the page of codes from first into the table's window.
void draw_ascii_page(struct Window* w, int first);
// The page after or before the one starting at first (Down, Up).
uint16_t ascii_page_down(uint16_t first);
uint16_t ascii_page_up(uint16_t first);
