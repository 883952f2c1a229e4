// Running another program in the foreground while the editor waits: started
// with posix_spawn (by exact path or through the PATH) with the signals a
// program expects, and waited for without leaving signals unanswered.
#pragma once

// The error codes a failed start reports, as the editor's messages know them.
constexpr int kRunNotFound = 2;
constexpr int kRunNotExecutable = 8;
constexpr int kRunNoMemory = 12;

// Runs path with argv (ended by nullptr) and waits for it. -1 when it could
// not be started, with *error set to one of the codes above (or the errno);
// otherwise its exit status (128 + n after signal n). While it runs, the
// editor ignores the terminal's interrupt, quit and stop keys; on_signal, when
// given, is called whenever a signal for the editor is pending (a resize, a
// hang-up, a termination request) so that the caller can answer it.
int run_program(const char* path, char* const argv[], bool search_path, int* error,
                void (*on_signal)());
