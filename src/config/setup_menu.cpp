// The Setup menu. Until its dialogs exist it shows nothing and changes
// nothing, so both callers can already reach it.
#include "config/setup_menu.h"

#include "editor/status_line.h"
#include "settings/setup_values.h"

int setup_menu(View* /*v*/) {
    return setup().split_screen;
}

void setup_command(View& v, int /*count*/) {
    setup_menu(&v);
    redraw_status_area();
}
