// The Format command: indent, undent and paragraph over a range.
#pragma once

struct View;

// Commands of the editing loop's table: the view and the keypad count.

// Alt-F.
void format_command(View& v, int count);
