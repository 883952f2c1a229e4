// The KEYBOARD MACROS dialog (recording the keys of any of the 40 macro
// keys) and the USER PROGRAMS dialog (the six entries of the eXecute menu).
#pragma once

void keyboard_macros_dialog();
void user_programs_dialog();
