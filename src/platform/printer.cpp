// The printer stream: a file appended to or a command fed through a pipe,
// opened by the job's first write and ended by printer_close.
#include "platform/printer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/file_io.h"

extern char** environ;

namespace {
struct PrinterState {
    int fd = -1;          // the open stream, -1 until the job's first write
    int pid = 0;          // the command fed by a "|command" printer, else 0
    bool failed = false;  // a write of this job failed
};
PrinterState g_printer;

bool lp_on_path() {
    const char* path = std::getenv("PATH");
    if (!path) return false;
    char candidate[kPathMax];
    for (const char* p = path;;) {
        const char* end = std::strchr(p, ':');
        size_t len = end ? static_cast<size_t>(end - p) : std::strlen(p);
        // An empty entry of PATH is the current directory.
        int n =
            len ? std::snprintf(candidate, sizeof candidate, "%.*s/lp", static_cast<int>(len), p)
                : std::snprintf(candidate, sizeof candidate, "lp");
        struct stat st;
        if (n > 0 && n < kPathMax && ::stat(candidate, &st) == 0 && S_ISREG(st.st_mode) &&
            ::access(candidate, X_OK) == 0)
            return true;
        if (!end) return false;
        p = end + 1;
    }
}

// Starts command under /bin/sh with its input from a pipe of ours. Its output
// and errors go to /dev/null: the terminal belongs to the editor's screen.
bool start_printer_command(const char* command) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    char sh[] = "/bin/sh";
    char dash_c[] = "-c";
    char* argv[] = {sh, dash_c, const_cast<char*>(command), nullptr};
    pid_t pid = 0;
    int rc = posix_spawn(&pid, "/bin/sh", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[0]);
    if (rc != 0) {
        ::close(fds[1]);
        return false;
    }
    g_printer.fd = fds[1];
    g_printer.pid = pid;
    return true;
}

bool open_printer() {
    const char* target = std::getenv("TOQ_PRINTER");
    if (!target || !*target) target = lp_on_path() ? "|lp" : "TOQ.PRN";
    if (target[0] == '|') return start_printer_command(target + 1);
    int fd = open_retrying(target, O_WRONLY | O_CREAT | O_APPEND, 0666);
    if (fd < 0) return false;
    g_printer.fd = fd;
    return true;
}
}  // namespace

bool is_printer_name(const char* name) {
    return std::strcmp(name, "LST:") == 0;
}

int printer_write(const uint8_t* buf, uint32_t count) {
    if (g_printer.fd < 0 && !open_printer()) {
        g_printer.failed = true;
        return 0;
    }
    // A command that ended early must not take the editor down with SIGPIPE:
    // the write then just fails.
    struct sigaction ignore = {}, old = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, &old);
    bool ok = write_pieces(g_printer.fd, buf, count);
    ::sigaction(SIGPIPE, &old, nullptr);
    if (!ok) g_printer.failed = true;
    return ok ? 1 : 0;
}

bool printer_close() {
    bool ok = !g_printer.failed;
    g_printer.failed = false;
    if (g_printer.fd < 0) return ok;
    if (::close(g_printer.fd) != 0 && errno != EINTR) ok = false;
    g_printer.fd = -1;
    if (g_printer.pid > 0) {
        int status = 0;
        pid_t r;
        do r = ::waitpid(g_printer.pid, &status, 0);
        while (r < 0 && errno == EINTR);
        if (r < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) ok = false;
        g_printer.pid = 0;
    }
    return ok;
}
