// The controlling terminal: raw mode, the modes switched on while the editor
// runs, and their restoration on every exit path (normal exit, fatal signal,
// SIGHUP/SIGTERM, a terminal that went away).
#pragma once
#include <cstddef>

bool term_begin();   // false when there is no terminal (stdin/stdout not a tty)
void term_end();     // restores modes, screen and cursor; safe to call twice
bool term_active();
int term_input_fd();
bool term_write(const char* data, size_t n);  // every byte, retrying EINTR
void term_size(int* rows, int* cols);

// Around running another program in the foreground: main screen, cooked mode
// and cursor shown; then back to raw mode (the screen is repainted from the grid).
void term_suspend();
void term_resume();

// SIGHUP/SIGTERM and a closed terminal: the hook runs in normal context (from
// the key wait) to save what is unsaved; then the terminal is restored and the
// program exits. Fatal signals restore the terminal, unlink the registered
// path (the swap file) and re-raise.
void term_set_exit_hook(void (*hook)(int sig));
void term_set_fatal_unlink(const char* path);  // copied; nullptr clears
void term_exit(int sig);  // run the exit hook, restore, _exit

// Called by the key wait when it is woken: acts on a pending resize (full
// repaint, or the "terminal too small" notice) and on a pending SIGHUP/SIGTERM.
void term_service_signals();
