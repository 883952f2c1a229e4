// The Pointer command. Until it is built it does nothing.
#include "editor/markers.h"

void pointer_command(View& /*v*/, int /*count*/) {}
