// Erase mode and the character deletions. Until they are built each key
// does nothing.
#include "commands/erase.h"

void erase_command(View& /*v*/, int /*count*/) {}
void backspace_command(View& /*v*/, int /*count*/) {}
void delete_char_command(View& /*v*/, int /*count*/) {}
