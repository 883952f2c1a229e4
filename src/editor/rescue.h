// What happens to unsaved work when the program is told to end (SIGHUP,
// SIGTERM, the terminal gone): every open file with changes goes to NAME.SAV.
#pragma once

// The terminal layer's exit hook. Runs from the key wait, so the store is in
// a consistent state; shows nothing and waits for nothing.
void save_unsaved_files(int sig);

// The name NAME.SAV of a file (name + ".SAV"), false when it would not fit.
bool rescue_name(const char* name, char* out, int size);
