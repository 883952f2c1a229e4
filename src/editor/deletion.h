// Character deletion by Backspace, keypad minus and Del: deletions are
// collected in a pending span that the editing loop commits before any
// other key. The span always starts at Current and never holds a line end
// while pending (a deletion that takes one is committed at once).
#pragma once
#include <cstdint>

#include "store/store.h"

// Removes the pending span from the text, if there is one, and puts the
// screen cursor back on the View's cell.
void commit_pending_deletion(View& v);
// The span grows by the character at Current. 0 at the end of the text
// (nothing changes). *line_end: it took a line end, so more than the
// cursor's line must be repainted.
[[nodiscard]] int extend_deletion_forward(int* line_end);
// Current has just moved one character left from old_start (Backspace): the
// span now starts there. *other_line: Current is on another line.
void extend_deletion_back(const TextPos& old_start, int* other_line);
// The first character after the span.
TextPos pending_deletion_end();
