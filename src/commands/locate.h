// Locate and Replace, and their repeats with the last texts.
#pragma once

struct View;

// Commands of the editing loop's table: the view and the keypad count.

// Alt-L.
void locate_command(View& v, int count);
// Alt-R.
void replace_command(View& v, int count);
// Ctrl-L: the last Locate again.
void locate_again_command(View& v, int count);
// Ctrl-R: the last Replace again.
void replace_again_command(View& v, int count);
