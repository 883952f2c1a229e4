// Erase mode and character deletion: the Erase command (Alt-E, and Del when
// "<del> key" is erase cmd), Backspace and keypad minus (Del as del char).
#pragma once

struct View;

// Commands of the editing loop's table: the view and the keypad count.

// Alt-E, and Del as the erase command: erase mode.
void erase_command(View& v, int count);
// Backspace: deletes the character before the cursor.
void backspace_command(View& v, int count);
// Keypad minus, and Del as del char: deletes the character at the cursor.
void delete_char_command(View& v, int count);
