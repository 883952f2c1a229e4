// Locate, Replace and their repeats. Until they are built each does nothing.
#include "commands/locate.h"

void locate_command(View& /*v*/, int /*count*/) {}
void replace_command(View& /*v*/, int /*count*/) {}
void locate_again_command(View& /*v*/, int /*count*/) {}
void replace_again_command(View& /*v*/, int /*count*/) {}
