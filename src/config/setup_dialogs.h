// The small Setup dialogs: the tab stops as a format line, the end-of-line
// symbol, the swap path and the two printer strings.
#pragma once
#include <cstdint>

#include "settings/setup_values.h"

constexpr int kFormatColumns = 80;  // the tab stops' format line

void tab_stops_dialog();
void eoln_symbol_dialog();
void swap_path_dialog();
void printer_string_dialog(bool reset);  // false: the setup string

// The format line of the stops in 1 to 80 (">" a stop, "." none), and back:
// the first 40 ">" from the left, a 0 after the last when there are fewer.
void tab_format_line(const uint16_t* stops, char line[kFormatColumns]);
void tab_stops_from_line(const char line[kFormatColumns], uint16_t* stops);

// A non-empty path gets its closing "/" when it has none and there is room.
void close_swap_path(char* path, int size);
