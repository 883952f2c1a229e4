// The controlling terminal: raw mode, the modes switched on while the editor
// runs, and their restoration on every exit path (normal exit, fatal signal,
// SIGHUP/SIGTERM, a terminal that went away).
#pragma once
#include <cstddef>

// False when there is no terminal (stdin/stdout not a tty).
[[nodiscard]] bool term_begin();
void term_end();  // restores modes, screen and cursor; safe to call twice
bool term_active();
int term_input_fd();
// Every byte, waiting while the terminal takes nothing; a quit signal during
// that wait ends the program (see term_exit).
bool term_write(const char* data, size_t n);
void term_size(int* rows, int* cols);  // 0, 0 when no terminal is attached
bool term_too_small();                 // attached and size_too_small (size_rule.h)

// term_begin on given descriptors (a pty in tests); the same as term_begin
// otherwise. Both must be terminals.
[[nodiscard]] bool term_begin_fds(int in_fd, int out_fd);

// Raw mode has OPOST off: a program that prints lines itself ends them "\r\n".
// Reads: VMIN 1, VTIME 0, so poll first; read returning 0 then means the
// terminal is gone.

// The byte strings sent at start (and after term_resume) and at exit (and at
// term_suspend). The exit string also closes an unfinished synchronized frame.
// term_lend sends the exit string without its last mode (the alternate screen
// off), term_take_back the start string without its first (on).
const char* term_start_modes();
const char* term_exit_modes();

// Around running another program in the foreground: main screen, cooked mode
// and cursor shown; then back to raw mode (the screen is repainted from the grid).
void term_suspend();
void term_resume();

// Around another program that writes on the editor's own screen: the same,
// but the alternate screen stays, so that its output stays on it; then back
// to raw mode and the editor's modes, with no repaint asked for (the caller
// tells the renderer what the screen holds).
void term_lend();
void term_take_back();

// Every signal that would end the program, and a closed terminal: the hook
// runs in normal context (from the key wait, or from a write the terminal
// does not take) to save what is unsaved; then the terminal is restored, the
// report hook runs (on standard error, which is the terminal again) and the
// program ends by the same signal. A crash (SIGSEGV, SIGBUS, SIGABRT, ...)
// restores the terminal first and runs both hooks in the handler itself, as a
// last effort. SIGPIPE and SIGXFSZ only make the write fail. SIGTSTP gives
// the terminal back before stopping; SIGCONT takes it back with a repaint.
// The registered paths (the swap file, the undo history's file) are
// unlinked on every way out.
void term_set_exit_hook(void (*hook)(int sig));
void term_set_exit_report(void (*report)());
constexpr int kFatalPaths = 2;
constexpr int kFatalSwap = 0;
constexpr int kFatalUndo = 1;
// Copied; nullptr clears that one.
void term_set_fatal_unlink(const char* path, int which = kFatalSwap);
void term_exit(int sig);                       // run the exit hook, restore, report, end

// Called after a resize and after term_resume, so that the next flush repaints
// everything (the screen layer installs screen_invalidate here).
void term_set_repaint_hook(void (*hook)());

// A descriptor that becomes readable when a signal is pending: the key wait
// polls it beside term_input_fd(), so a signal that came while the program was
// busy still wakes the next wait. -1 when no terminal is attached.
int term_wake_fd();
bool term_signal_pending();

// Called by the key wait before it blocks and whenever it is woken: acts on a
// pending resize (full repaint, or the "terminal too small" notice) and on a
// pending quit signal (which does not return).
void term_service_signals();
