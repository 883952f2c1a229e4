// The tmux helper: each operation is one tmux client run on the session's
// private socket, with its output collected through pipes.
#include "tmux_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace e2e {
namespace {

constexpr const char* kTarget = "main";

std::string unique_socket() {
    static int counter = 0;
    return "toq-e2e-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
}

std::vector<char*> c_strings(const std::vector<std::string>& v) {
    std::vector<char*> out;
    for (const auto& x : v) out.push_back(const_cast<char*>(x.c_str()));
    out.push_back(nullptr);
    return out;
}

// Reads both pipes to their end.
void collect(int out_fd, int err_fd, std::string& out, std::string& err) {
    pollfd p[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
    std::string* sink[2] = {&out, &err};
    int open_count = 2;
    char buf[4096];
    while (open_count > 0) {
        if (poll(p, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int k = 0; k < 2; ++k) {
            if (p[k].fd < 0 || p[k].revents == 0) continue;
            ssize_t n = read(p[k].fd, buf, sizeof buf);
            if (n > 0) {
                sink[k]->append(buf, static_cast<size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                p[k].fd = -1;
                --open_count;
            }
        }
    }
}

void pause_ms(int ms) {
    poll(nullptr, 0, ms);
}

}  // namespace

int tmux(TmuxSession& t, const std::vector<std::string>& args, std::string* out) {
    std::vector<std::string> argv = {"tmux", "-L", t.socket, "-f", "/dev/null"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv = c_strings(argv);
    std::vector<char*> cenv = c_strings(t.env);
    int out_pipe[2], err_pipe[2];
    if (pipe2(out_pipe, O_CLOEXEC) != 0) return -1;
    if (pipe2(err_pipe, O_CLOEXEC) != 0) {
        close(out_pipe[0]);
        close(out_pipe[1]);
        return -1;
    }
    pid_t pid = fork();
    if (pid == 0) {
        int null_fd = open("/dev/null", O_RDONLY);
        dup2(null_fd, 0);
        dup2(out_pipe[1], 1);
        dup2(err_pipe[1], 2);
        execvpe(cargv[0], cargv.data(), cenv.data());
        dprintf(2, "cannot run tmux\n");
        _exit(127);
    }
    close(out_pipe[1]);
    close(err_pipe[1]);
    std::string stdout_text, stderr_text;
    if (pid > 0) collect(out_pipe[0], err_pipe[0], stdout_text, stderr_text);
    close(out_pipe[0]);
    close(err_pipe[0]);
    if (pid < 0) return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (code != 0) t.error = stderr_text;
    if (out) *out = stdout_text;
    return code;
}

TmuxSession::~TmuxSession() {
    if (!started) return;
    std::string path;
    tmux(*this, {"display-message", "-p", "#{socket_path}"}, &path);
    tmux(*this, {"kill-server"});
    // tmux 3.3a leaves the socket file behind.
    while (!path.empty() && path.back() == '\n') path.pop_back();
    if (!path.empty()) unlink(path.c_str());
}

bool start(TmuxSession& t, const std::string& command, const std::vector<std::string>& env,
           int rows, int cols, const std::string& cwd) {
    if (t.started) return false;
    t.socket = unique_socket();
    t.env = env;
    t.started = true;  // from here on the destructor kills whatever server came up
    // One client invocation, so that the options hold before the command can end.
    // clang-format off
    std::vector<std::string> args = {
        "start-server", ";",
        "set-option", "-g", "escape-time", "10", ";",
        "set-option", "-g", "status", "off", ";",
        "set-option", "-g", "remain-on-exit", "on", ";",
        "set-option", "-g", "default-shell", "/bin/sh", ";",
        "new-session", "-d", "-s", kTarget, "-x", std::to_string(cols), "-y", std::to_string(rows)};
    // clang-format on
    if (!cwd.empty()) {
        args.push_back("-c");
        args.push_back(cwd);
    }
    args.push_back(command);
    return tmux(t, args) == 0;
}

bool send_keys(TmuxSession& t, const std::vector<std::string>& keys) {
    std::vector<std::string> args = {"send-keys", "-t", kTarget};
    args.insert(args.end(), keys.begin(), keys.end());
    return tmux(t, args) == 0;
}

bool send_text(TmuxSession& t, std::string_view text) {
    return tmux(t, {"send-keys", "-t", kTarget, "-l", "--", std::string(text)}) == 0;
}

bool send_hex(TmuxSession& t, std::string_view bytes) {
    std::vector<std::string> args = {"send-keys", "-t", kTarget, "-H"};
    for (unsigned char c : bytes) {
        char hex[4];
        snprintf(hex, sizeof hex, "%02x", c);
        args.push_back(hex);
    }
    return tmux(t, args) == 0;
}

std::string capture(TmuxSession& t, bool with_escapes) {
    std::vector<std::string> args = {"capture-pane", "-p", "-t", kTarget};
    if (with_escapes) args.push_back("-e");
    std::string out;
    tmux(t, args, &out);
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

bool wait_for_text(TmuxSession& t, std::string_view text, int timeout_ms) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        if (capture(t).find(text) != std::string::npos) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        pause_ms(10);
    }
}

namespace {

// Makes the server look for ended children again (see wait_exit).
void nudge_server(TmuxSession& t) {
    std::string pid;
    tmux(t, {"display-message", "-p", "#{pid}"}, &pid);
    if (std::atoi(pid.c_str()) > 0) kill(std::atoi(pid.c_str()), SIGCHLD);
}

}  // namespace

int wait_exit(TmuxSession& t, int timeout_ms) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        std::string out;
        // pane_dead turns 1 when the pty closes, a moment before the status is known.
        tmux(t,
             {"display-message", "-p", "-t", kTarget,
              "#{pane_dead}:#{pane_dead_status}:#{pane_dead_signal}"},
             &out);
        size_t a = out.find(':'), b = out.find(':', a + 1);
        if (out.compare(0, 2, "1:") == 0 && b != std::string::npos) {
            std::string status = out.substr(a + 1, b - a - 1);
            std::string sig = out.substr(b + 1);
            if (!status.empty()) return std::atoi(status.c_str());
            if (!sig.empty() && sig != "\n") return 128 + std::atoi(sig.c_str());
            // Dead but not reaped: libutempter's own SIGCHLD handler, in place
            // while tmux removes the utmp record at the pty's end, can swallow
            // the signal, leaving a zombie that tmux never waits for. Another
            // SIGCHLD makes the server collect it.
            nudge_server(t);
        }
        if (std::chrono::steady_clock::now() >= deadline) return -1;
        pause_ms(10);
    }
}

}  // namespace e2e
