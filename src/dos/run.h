// Running the command shell (Dos) and the user programs (eXecute) with the
// terminal handed over.
#pragma once

struct View;

// Commands of the editing loop's table: the view and the keypad count.

// Alt-D.
void dos_command(View& v, int count);
// Alt-X.
void execute_command(View& v, int count);
