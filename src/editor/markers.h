// Markers: the Pointer command that sets one of a file's eight markers at the
// cursor, and the "[n]" tags that show them in the text until the next key.
#pragma once

#include "store/store.h"

constexpr int kMarkerCount = 8;  // named positions 0 to 7

// Alt-P: tags shown, the POINTER menu, the chosen marker set. Commands of the
// editing loop's table take the view and the keypad count.
void pointer_command(View& v, int count);
// Redraws every visible line that holds a marker with its tags; `col` then
// counts the cells the tags before the cursor take. `room` more columns past
// the cursor are scrolled into view (for a tag about to be drawn there).
void show_tags(View& v, int room);
// Redraws the lines that hold markers plainly; tags_shown = 0. The caller
// recomputes `col` from Current.
void remove_tags(View& v);
