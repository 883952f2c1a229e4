// "Print a file". Until printing is built the entry returns at once, so the
// main menu's item 2 leads back to the menu.
#include "print/print.h"

void print_file() {}
