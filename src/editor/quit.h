// Quit: save, keep, abandon or change the name of the current file, and the
// window hand-over when a file closes.
#pragma once
#include <cstdint>

#include "store/store.h"

void quit_command(View& v, int16_t* loop_exit, int16_t* program_exit);
