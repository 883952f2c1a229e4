// The ASCII table: all 256 characters with their codes, one chosen is typed.
#pragma once

struct View;

// Commands of the editing loop's table: the view and the keypad count.

// Alt-Y.
void ascii_table_command(View& v, int count);
