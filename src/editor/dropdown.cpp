// The drop-down insert. Until it is built Ins does nothing.
#include "editor/dropdown.h"

void drop_down_command(View& /*v*/, int /*count*/) {}
