// The Help command. Until the viewer is built it does nothing.
#include "ui/help.h"

void help_command(View& /*v*/, int /*count*/) {}
