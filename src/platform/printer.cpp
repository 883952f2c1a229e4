// The printer stream: a file appended to or a command fed through a pipe,
// opened by the job's first write and ended by printer_close. The stream is
// non-blocking, so that a printer that stops reading is waited for in
// slices that answer Esc and signals, never in a write of the system.
#include "platform/printer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/file_io.h"
#include "platform/keyboard.h"
#include "platform/screen_writer.h"
#include "platform/terminal.h"

extern char** environ;

namespace {
constexpr uint16_t kEscKeyWord = 0x011B;  // Esc as the keyboard reports it
constexpr int kSliceMs = 50;              // a lone Esc is decided within one slice
constexpr int kStopGraceMs = 1000;        // for a halted command, before each signal

struct PrinterState {
    int fd = -1;          // the open stream, -1 until the job's first write
    int pid = 0;          // the command fed by a "|command" printer, else 0
    bool failed = false;  // a write of this job failed
    bool halted = false;  // Esc ended this job: nothing waits for the printer
};
PrinterState g_printer;

int64_t now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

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
// and errors go to /dev/null: the terminal belongs to the editor's screen. It
// runs in a process group of its own, so that halting it ends every program
// of the command line, and with the default action of every signal.
bool start_printer_command(const char* command) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(
        &attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
    char sh[] = "/bin/sh";
    char dash_c[] = "-c";
    char* argv[] = {sh, dash_c, const_cast<char*>(command), nullptr};
    pid_t pid = 0;
    int rc = posix_spawn(&pid, "/bin/sh", &actions, &attr, argv, environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[0]);
    if (rc != 0) {
        ::close(fds[1]);
        return false;
    }
    ::fcntl(fds[1], F_SETFL, O_NONBLOCK);  // a pipe always takes the flag
    g_printer.fd = fds[1];
    g_printer.pid = pid;
    return true;
}

// TOQ.PRN lies in a directory others may write: no link is followed, it is
// created private, and only a plain file of ours with one name is appended
// to (not a planted hard link, FIFO or someone else's file).
int open_default_file() {
    int fd =
        open_retrying("TOQ.PRN", O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_NONBLOCK, 0600);
    struct stat st;
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 ||
                    st.st_uid != ::geteuid())) {
        ::close(fd);
        fd = -1;
    }
    return fd;
}

bool open_printer() {
    const char* target = std::getenv("TOQ_PRINTER");
    if (!target || !*target) target = lp_on_path() ? "|lp" : nullptr;
    if (target && target[0] == '|') return start_printer_command(target + 1);
    // O_NONBLOCK: a FIFO without a reader is refused rather than waited for,
    // and a device that is busy is waited for in slices.
    int fd = target ? open_retrying(target, O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK, 0666)
                    : open_default_file();
    if (fd < 0) return false;
    g_printer.fd = fd;
    return true;
}

// Esc among the keys typed meanwhile; the others are dropped.
bool esc_typed() {
    while (key_waiting()) {
        if (wait_key_word() == kEscKeyWord) return true;
    }
    return false;
}

// One slice of waiting, ended early by fd taking bytes (when it is not -1)
// and, when keys are read meanwhile, by a byte from the terminal. A signal
// is served here: an ending one does not return. The terminal shows the
// screen as it is meanwhile (the box that says Esc halts, say), however
// notices are otherwise put off.
void wait_slice(int fd, bool keys) {
    screen_flush();
    struct pollfd p[3] = {
        {fd, POLLOUT, 0}, {keys ? term_input_fd() : -1, POLLIN, 0}, {term_wake_fd(), POLLIN, 0}};
    ::poll(p, 3, kSliceMs);
    if (term_signal_pending()) term_service_signals();
}

// Every byte into the non-blocking stream, waiting while it takes none; false
// when it refuses them or the job is halted. A halted job waits no more: its
// last bytes go only as far as the printer takes them at once.
bool send_all(const uint8_t* buf, uint32_t count) {
    for (uint32_t done = 0; done < count;) {
        const ssize_t n = ::write(g_printer.fd, buf + done, count - done);
        if (n > 0) {
            done += static_cast<uint32_t>(n);
        } else if (n < 0 && errno == EAGAIN) {
            if (!g_printer.halted && esc_typed()) g_printer.halted = true;
            if (g_printer.halted) return false;
            wait_slice(g_printer.fd, true);
        } else if (n == 0 || errno != EINTR) {
            return false;
        }
    }
    return true;
}

// True when the command has ended (or is no child of ours any more) within
// ms; its exit status goes to *status (-1 when unknown).
bool reaped_within(int pid, int ms, int* status) {
    for (const int64_t start = now_ms();;) {
        pid_t r;
        do r = ::waitpid(pid, status, WNOHANG);
        while (r < 0 && errno == EINTR);
        if (r < 0) *status = -1;
        if (r != 0) return true;
        if (now_ms() - start >= ms) return false;
        wait_slice(-1, false);
    }
}

// The command of a halted job: a moment to end on the end of its input, then
// SIGTERM to every program of its group, then SIGKILL.
void end_command(int pid) {
    int status = 0;
    if (reaped_within(pid, kStopGraceMs, &status)) return;
    ::kill(-pid, SIGTERM);
    if (reaped_within(pid, kStopGraceMs, &status)) return;
    ::kill(-pid, SIGKILL);
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

// Waits for the command that has all its input; true when it ended with
// status 0. Esc halts the job and ends the command; so does the end of
// kPrinterExitWaitMs, without the halt.
bool await_command(int pid) {
    int status = 0;
    for (const int64_t start = now_ms();;) {
        if (reaped_within(pid, 0, &status)) return status == 0;
        if (esc_typed()) g_printer.halted = true;
        if (g_printer.halted || now_ms() - start >= kPrinterExitWaitMs) break;
        wait_slice(-1, true);
    }
    end_command(pid);
    return false;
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
    bool ok = send_all(buf, count);
    ::sigaction(SIGPIPE, &old, nullptr);
    if (!ok) g_printer.failed = true;
    return ok ? 1 : 0;
}

void printer_halt() {
    g_printer.halted = true;
}

bool printer_close(bool* halted) {
    bool ok = !g_printer.failed;
    g_printer.failed = false;
    if (g_printer.fd >= 0 && ::close(g_printer.fd) != 0 && errno != EINTR) ok = false;
    g_printer.fd = -1;
    if (g_printer.pid > 0) {
        if (g_printer.halted) {
            end_command(g_printer.pid);
        } else if (!await_command(g_printer.pid)) {
            ok = false;
        }
        g_printer.pid = 0;
    }
    if (halted) *halted = g_printer.halted;
    if (g_printer.halted) ok = false;
    g_printer.halted = false;
    return ok;
}
