// The range prompt of the block commands: two keys name the start and the
// end of a range among a file's Top, Bottom, Current and set markers.
#pragma once

#include "store/store.h"

struct Window;

// Asks in a 3 x 70 window at (row, col) titled `name`, offering the named
// positions of `slot`. On 1, *start and *end point at the slot's own named
// positions (start not after end, the two different); 0 for Esc or an empty
// range. The window (with any help window above it) is left open in every
// case: the caller closes it with close_windows_to(*window).
int ask_range(int row, int col, const char* name, int slot, TextPos** start, TextPos** end,
              char help_letter, Window** window);
