// The block commands over a range: Copy, Move and Zap, and Undelete of what
// Zap and erase mode put in the undelete buffer.
#pragma once

struct View;

// Commands of the editing loop's table: the view and the keypad count.

// Alt-C.
void copy_command(View& v, int count);
// Alt-M.
void move_command(View& v, int count);
// Alt-Z.
void zap_command(View& v, int count);
// Alt-U and ctrl-U.
void undelete_command(View& v, int count);
