// Rows 1 and 2 of the main frame: the command line and the status line
// (line, column, typing mode, graphics, size and free memory).
#pragma once
#include <cstdint>

void set_insert_mode(int value);
void set_graphics_mode(int value);
void show_command_line();
void next_command_line();
void redraw_status_area();
void status_update(int line, int col);
void status_write(int line, int col);
// The store's show_size hook: "%4dK" at row 2, columns 63 and 75 ("%4dM"
// from 10000K on).
void show_size_figures(uint32_t size_kb, uint32_t free_kb);
