// The one-line input field of every dialog, and the number field on top of it.
#pragma once
#include <cstdint>

struct Window;

// 0 for Esc, 1 for Enter, or the KeyCode of the cursor key that ended the
// field when return_on_move is set.
[[nodiscard]] int edit_field(Window* w, int length, char* text, bool return_on_move);
[[nodiscard]] int edit_number(Window* w, int minimum, int maximum, int* value, bool return_on_move);
void show_field(Window* w, int row, int col, int length, const char* text, bool insert);
