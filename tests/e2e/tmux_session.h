// A private tmux server for the few end-to-end tests that check what a person
// sees: one detached 80x25 session running a command, keys by tmux key name or
// exact hex bytes, the pane read back with capture-pane. The destructor always
// kills the server, also when an assertion ends the test early.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "vterm_session.h"  // kTimeoutMs, base_env

namespace e2e {

struct TmuxSession {
    std::string socket;            // the -L name, unique per session
    std::vector<std::string> env;  // the environment tmux (and so the pane) starts with
    std::string error;             // stderr of the last tmux command that failed
    bool started = false;

    TmuxSession() = default;
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;
    ~TmuxSession();
};

// Starts the server (tmux -L <unique> -f /dev/null) with exactly env, and a
// session of rows x cols whose one pane runs command through /bin/sh in cwd.
// The status line is off (the pane is the whole session), escape-time is 10 ms
// and remain-on-exit keeps the pane, so that its exit status can be read.
// tmux sets TERM in the pane from its default-terminal (tmux-256color here)
// and adds TMUX and TMUX_PANE.
bool start(TmuxSession& t, const std::string& command, const std::vector<std::string>& env,
           int rows = 25, int cols = 80, const std::string& cwd = "");

// Runs one tmux command on this server ("display-message", "-p", ...);
// its standard output goes to out. Returns tmux's exit status.
int tmux(TmuxSession& t, const std::vector<std::string>& args, std::string* out = nullptr);

// send-keys with tmux key names: {"M-a", "KP5", "C-Left", "Enter"}.
bool send_keys(TmuxSession& t, const std::vector<std::string>& keys);
bool send_text(TmuxSession& t, std::string_view text);  // send-keys -l: literally
bool send_hex(TmuxSession& t, std::string_view bytes);  // send-keys -H: exact bytes

// The pane's text (capture-pane -p), rows joined by '\n'; with_escapes adds
// the SGR sequences of colours and attributes (-e).
std::string capture(TmuxSession& t, bool with_escapes = false);

// Polls capture-pane until text appears.
bool wait_for_text(TmuxSession& t, std::string_view text, int timeout_ms = kTimeoutMs);

// Waits until the pane's command has ended; its exit status, 128 + the signal
// number, or -1 on timeout.
int wait_exit(TmuxSession& t, int timeout_ms = kTimeoutMs);

}  // namespace e2e
