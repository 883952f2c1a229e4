// The help viewer: the Help command's index and pages from TOQ.HLP.
#pragma once

struct View;

// Commands of the editing loop's table: the view and the keypad count.

// Alt-H.
void help_command(View& v, int count);
