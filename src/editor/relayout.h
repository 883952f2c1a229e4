// The screen follows the terminal. A new size is taken only at a safe point:
// the editing loop's or the main menu's key read with no saved window open.
// Inside a dialog the screen keeps its size (the terminal shows its top-left
// part) until the next safe point. The text never changes: what is pending
// (a character deletion, typed characters, marker tags) is settled first.
#pragma once

struct View;

// Lays every window out again for the size the terminal wants, when it wants
// another and no saved window is open: the main frame over the whole screen,
// and when v has an edit window the status area, the file windows (their
// views keep their first column, WindowTop kept while the cursor row still
// fits) and their frames. The main menu (v null) draws its banner itself.
// True when the screen was laid out anew.
bool follow_terminal(View* v);
