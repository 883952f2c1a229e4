// The bytes that bring the terminal to the cell grid of screen.h: cursor
// moves, SGR changes only, glyphs, erases, row shifts and replayed scrolls,
// the fewest it can find, and each frame in one write.
#pragma once
#include <string>

// COLORTERM=truecolor or 24bit selects the exact VGA palette.
void screen_use_environment();

// Appends the bytes of the next frame to out and takes the terminal to be in
// that state afterwards. Nothing is appended when nothing changed. The
// terminal shows the grid from its top-left cell, as much as it has room
// for; one too small for the editor (size_too_small) gets the centred
// notice "terminal too small" instead, and a full repaint once it is big
// enough.
void render_frame(std::string& out);

// Sends a frame to the terminal in one write; does nothing without one.
void screen_flush();

// Before another program writes on the terminal over the grid: the grid is
// sent and the terminal's cursor put on the grid's cursor, shown or not,
// where that output begins (screen_overdrawn tells the writer afterwards).
void screen_hand_over();
