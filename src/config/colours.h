// The SET COLORS dialog: the five colours of each of the seven window
// classes, with a palette and a sample window drawn in the chosen class.
#pragma once
#include <cstdint>

void colours_dialog();

// The colour after a blank on attribute part: Background and Field take
// 0 to 7, the others 0 to 15; anything past the range starts again at 0.
uint8_t next_colour(int part, uint8_t value);
