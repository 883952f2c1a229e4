// The size rule: which grid a terminal gets. The grid follows the terminal
// from 80 x 24 up to 200 rows by 400 columns (a larger terminal shows that
// grid top-left); TOQ_SCREEN=RxC pins it. Below 80 x 24 nothing of the
// editor can be shown: the renderer shows only "terminal too small" and the
// key reader throws keys away, both by size_too_small.
#pragma once

constexpr int kMinGridRows = 24;
constexpr int kMinGridCols = 80;
constexpr int kMaxGridRows = 200;
constexpr int kMaxGridCols = 400;
constexpr int kMaxGridCells = kMaxGridRows * kMaxGridCols;

struct GridSize {
    int rows = 25;
    int cols = 80;
    bool operator==(const GridSize&) const = default;
};

constexpr bool size_too_small(int rows, int cols) {
    return rows < kMinGridRows || cols < kMinGridCols;
}

// TOQ_SCREEN as read at the last reset: not set (or empty), a valid size,
// or text that is no ROWSxCOLUMNS in range (start-up refuses it).
enum class ScreenPin { none, pinned, bad };
ScreenPin screen_pin();
const char* screen_pin_text();  // the variable's text, "" when not set

// The size the terminal has: the real one, or without a terminal the
// stand-in that tests and the fuzzer set (25 x 80 after a reset).
GridSize terminal_grid_size();
void set_stand_in_terminal(int rows, int cols);

// The grid for the terminal as it is now: the pinned size, or the
// terminal's cut to the largest grid. A terminal too small gets the least
// grid, so that the editor stands ready for when it grows.
GridSize wanted_grid_size();

void reset_size_rule();  // TOQ_SCREEN read again, the stand-in back to 25 x 80
