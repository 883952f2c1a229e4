// Printing a file from the main menu: choose it, set the page, send it to
// the printer stream page by page.
#pragma once

// The print title: asked in the Print Parameters dialog, kept for the run.
struct PrintState {
    char title[31] = {};
};
PrintState& print_state();
void reset_print();

void print_file();
