// Quit: save, keep, abandon or write the current file, the "New Output File"
// chooser after a failed write.
#pragma once
#include <cstdint>

#include "store/store.h"

void quit_command(View& v, int16_t* loop_exit, int16_t* program_exit);

// The store's choose_output hook: another directory and name after a failed
// write (dir kPathMax bytes, name kNameMax bytes); false when the user gives
// up. The chooser window stays open until the Quit command closes it.
[[nodiscard]] bool choose_output_file(char* dir, char* name);

// The store's confirm_overwrite hook: "File changed on disk since it was
// read: overwrite? (Y/N)" in a box; true for Y (N and Esc go back to editing).
[[nodiscard]] bool confirm_overwrite();
