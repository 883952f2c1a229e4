// The one-line input field of every dialog, and the number field on top of it.
#pragma once
#include <cstdint>

struct Window;

// 0 for Esc, 1 for Enter, or the KeyCode of the cursor key that ended the
// field when return_on_move is set.
[[nodiscard]] int edit_field(Window* w, int length, char* text, bool return_on_move);
// The same on width cells for up to length characters: a longer text moves
// sideways under the field so that the cursor stays in it, and is shown
// from its start when the edit ends.
[[nodiscard]] int edit_wide_field(Window* w, int width, int length, char* text,
                                  bool return_on_move);
// edit_field for a text of the current file (Locate's and Replace's): it
// shows and steps by the file's characters, and takes characters typed
// beyond ASCII as the file's bytes (UTF-8, or code page 437 where it has
// them; else a beep).
[[nodiscard]] int edit_file_text(Window* w, int length, char* text);
[[nodiscard]] int edit_number(Window* w, int minimum, int maximum, int* value, bool return_on_move);
void show_field(Window* w, int row, int col, int length, const char* text, bool insert);
