// The Other command. Until it is built it does nothing.
#include "editor/other_file.h"

void other_command(View& /*v*/, int /*count*/) {}
