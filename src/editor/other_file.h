// Other file: opening another file into a slot, switching between the open
// files, split screen and zoom.
#pragma once

struct View;

// Commands of the editing loop's table: the view and the keypad count.

// Alt-O.
void other_command(View& v, int count);
