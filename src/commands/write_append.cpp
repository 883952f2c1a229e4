// Write, Append and Bridge. Until they are built each does nothing.
#include "commands/write_append.h"

void write_command(View& /*v*/, int /*count*/) {}
void append_command(View& /*v*/, int /*count*/) {}
void bridge_command(View& /*v*/, int /*count*/) {}
