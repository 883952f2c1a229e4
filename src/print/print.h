// Printing a file from the main menu: choose it, set the page, send it to
// the printer stream page by page.
#pragma once

void print_file();
