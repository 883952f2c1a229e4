// The numbered markers of the current file and the Pointer command that sets
// them and shows their tags.
#pragma once

struct View;

// Commands of the editing loop's table: the view and the keypad count.

// Alt-P.
void pointer_command(View& v, int count);
