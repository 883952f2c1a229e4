// Dos and eXecute. Until they are built each does nothing.
#include "dos/run.h"

void dos_command(View& /*v*/, int /*count*/) {}
void execute_command(View& /*v*/, int /*count*/) {}
