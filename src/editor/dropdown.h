// The drop-down insert: Ins (or alt-I with "insert type" push) opens an empty
// line under the cursor to type into.
#pragma once

struct View;

// Commands of the editing loop's table: the view and the keypad count.

// Ins as drop down.
void drop_down_command(View& v, int count);
