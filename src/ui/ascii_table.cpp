// The ASCII table. Until it is built alt-Y does nothing.
#include "ui/ascii_table.h"

void ascii_table_command(View& /*v*/, int /*count*/) {}
