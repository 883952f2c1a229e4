// The range prompt shared by the block commands (Copy, Move, Zap, Write,
// Bridge, Format): two named positions of a file chosen by their keys.
#pragma once

struct TextPos;
struct Window;

// Opens the prompt window at row, col titled with the command's name and
// offers the named positions of file slot `slot`; help_letter is the
// command's entry in the help index. 1 when a range was chosen whose start
// differs from its end, 0 after Esc or two equal positions. The window is
// still open on return (*prompt): the caller closes it with close_windows_to.
[[nodiscard]] int ask_range(int row, int col, const char* name, int slot, TextPos** start,
                            TextPos** end, char help_letter, Window** prompt);
