// Write a range to a file, Append a file into the text, Bridge a range from
// another open file.
#pragma once

struct View;

// Commands of the editing loop's table: the view and the keypad count.

// Alt-W.
void write_command(View& v, int count);
// Alt-A.
void append_command(View& v, int count);
// Alt-B.
void bridge_command(View& v, int count);
