// Helpers for headless screen tests: a grid pre-filled with a visible marker,
// the grid's rows as literal text and attributes, and a printer of the current
// grid as a ready-to-paste expectation.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/screen.h"

constexpr uint32_t kScreenMarker = 0x2591;  // "░", code page 437's B0h: a cell nothing wrote

// Fresh video and screen state with every cell the marker in attribute 07h,
// the terminal (and so the grid) rows x cols.
void screen_reset_marked(int rows = 25, int cols = 80);

struct Window;
// A clean toolkit for a screen test: settings, screen, video, windows, keys,
// the key script and the recorded messages reset, and the main frame open
// (returned), as start-up leaves them.
Window* reset_toolkit();
// The same toolkit without the reset, for a fixture that has just reset
// everything itself (a store fixture): video_init and the main frame.
Window* open_toolkit();

// Row r (1-based) as UTF-8: each cell's character (00h as a blank, the right
// half of a wide character as nothing). Trailing blanks are dropped.
std::string screen_row_text(int row);
std::vector<std::string> screen_rows_text();  // every row of the grid

// A cell's character as its code page 437 byte ("?" when it has none), for
// tests that spell rows in those bytes.
char cell_byte(const Cell* c);

// Attributes of row r (1-based) as runs: "07*10 1F*70".
std::string screen_row_attrs(int row);

// The grid as a C++ initializer of its rows, ready to paste into a test.
std::string screen_snapshot();
