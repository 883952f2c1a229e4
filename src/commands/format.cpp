// Format. Until it is built it does nothing.
#include "commands/format.h"

void format_command(View& /*v*/, int /*count*/) {}
