// The editing loop, the command dispatcher, and rows 1 and 2 of the screen:
// the command line and the status line.
#pragma once
#include <cstdint>

#include "store/store.h"

struct Window;

void editing_loop(Window* chooser, int16_t* program_exit);
void dispatch(View& v, uint8_t key, int count);
// The KeyCode the dispatcher acts on for a key as read: the "<del> key" and
// "insert type" settings decide what Del, Ins and alt-I stand for.
uint8_t dispatch_key(uint8_t key);
void set_insert_mode(int value);
void set_graphics_mode(int value);
void show_command_line();
void next_command_line();
void redraw_status_area();
void status_update(int line, int col);
void status_write(int line, int col);
// The store's show_size hook: "%4dK" at row 2, columns 63 and 75.
void show_size_figures(uint32_t size_kb, uint32_t free_kb);
