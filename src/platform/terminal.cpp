// The controlling terminal: raw mode and the editor's terminal modes, and the
// one restore sequence that every way out (term_end, atexit, a fatal signal,
// SIGHUP/SIGTERM, a terminal that went away) sends before the program ends.
#include "platform/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/size_rule.h"

namespace {

// kitty keeps one keyboard-flag stack per screen, so the flags are pushed
// after entering the alternate screen and popped before leaving it.
constexpr char kStartModes[] =
    "\x1b[?1049h"       // alternate screen
    "\x1b[?7l"          // autowrap off: the bottom-right cell never scrolls
    "\x1b[?1035;1036s"  // save xterm's two keyboard options
    "\x1b="             // application keypad
    "\x1b[?1035l"       // keypad sends application codes with Num Lock on
    "\x1b[?1036h"       // Alt-letter as ESC + letter
    "\x1b[>4;2m"        // modifyOtherKeys 2
    "\x1b[>29u"         // kitty keyboard flags 1+4+8+16
    "\x1b[?2004h";      // bracketed paste

constexpr char kExitModes[] =
    "\x1b[?2026l"  // end a frame cut short
    "\x1b[?2004l"
    "\x1b[<u"
    "\x1b[>4m"
    "\x1b[?1035;1036r"
    "\x1b>"
    "\x1b[?7h"
    "\x1b[0m"
    "\x1b[0 q"
    "\x1b[?25h"
    "\x1b[?1049l";

// A program lent the editor's screen gets the exit modes but the last, and
// the start modes but the first give it back: the alternate screen stays.
constexpr std::string_view kAltScreenOn = "\x1b[?1049h";
constexpr std::string_view kAltScreenOff = "\x1b[?1049l";
static_assert(std::string_view(kStartModes).starts_with(kAltScreenOn));
static_assert(std::string_view(kExitModes).ends_with(kAltScreenOff));
constexpr size_t kLendLength = sizeof kExitModes - 1 - kAltScreenOff.size();
constexpr size_t kTakeBackLength = sizeof kStartModes - 1 - kAltScreenOn.size();

// A crash leaves the store in doubt: the last-effort rescue runs in the
// handler itself. Every other signal whose default would end the program is
// only flagged, and the rescue runs at the next key wait or blocked write.
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS, SIGTRAP};
constexpr int kQuitSignals[] = {SIGHUP,  SIGTERM,   SIGINT,  SIGQUIT, SIGUSR1, SIGUSR2,
                                SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGIO,   SIGPWR};
// Caught by an empty handler rather than ignored: the failed write comes back
// as EPIPE or EFBIG, and a program we start gets the default action again.
constexpr int kFailWriteSignals[] = {SIGPIPE, SIGXFSZ};
// The exit sequences never wait longer than this for a terminal that stopped
// reading.
constexpr int kExitWriteMs = 500;
// A rescue after a crash may find the heap broken and hang: SIGALRM ends it.
constexpr unsigned kCrashRescueSeconds = 5;

struct TermState {
    int in_fd = -1;
    int out_fd = -1;
    bool active = false;     // modes on, raw mode set
    bool suspended = false;  // between term_suspend and term_resume, or lent
    bool lent = false;       // between term_lend and term_take_back
    bool atexit_done = false;
    struct termios saved {};
    struct termios raw {};
    int rows = 0;
    int cols = 0;
    int wake[2] = {-1, -1};
    void (*exit_hook)(int) = nullptr;
    void (*exit_report)() = nullptr;
    void (*repaint_hook)() = nullptr;
    char fatal_path[kFatalPaths][PATH_MAX] = {};
    volatile sig_atomic_t fatal_path_set[kFatalPaths] = {};
    volatile sig_atomic_t winch = 0;
    volatile sig_atomic_t quit_sig = 0;
    volatile sig_atomic_t exiting = 0;      // term_exit or a crash rescue has begun
    volatile sig_atomic_t handed_back = 0;  // SIGTSTP gave the terminal back
    volatile sig_atomic_t stuck = 0;        // an exit write gave up
    bool dead = false;                      // writes failed: the terminal is gone
};

TermState g_term;

// One write that never blocks, so that a full terminal never holds the
// program where no signal can reach its rescue. Async-signal-safe.
ssize_t write_nonblocking(int fd, const char* data, size_t n) {
    const int flags = fcntl(fd, F_GETFL);
    const bool toggle = flags >= 0 && !(flags & O_NONBLOCK);
    if (toggle) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    const ssize_t w = write(fd, data, n);
    const int e = errno;
    if (toggle) fcntl(fd, F_SETFL, flags);
    errno = e;
    return w;
}

// Async-signal-safe, and bounded: a terminal that takes nothing for
// kExitWriteMs is given up on.
void bounded_write(int fd, const char* p, size_t n) {
    while (n > 0) {
        ssize_t w = write_nonblocking(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w < 0 && errno == EAGAIN) {
            struct pollfd pf = {fd, POLLOUT, 0};
            if (poll(&pf, 1, kExitWriteMs) > 0) continue;
        }
        if (w <= 0) {
            g_term.stuck = 1;
            return;
        }
        p += w;
        n -= static_cast<size_t>(w);
    }
}

// TCSAFLUSH would wait for output a stuck terminal never takes.
void set_modes(const struct termios* t) {
    if (g_term.stuck) {
        tcsetattr(g_term.in_fd, TCSANOW, t);
        tcflush(g_term.in_fd, TCIFLUSH);
    } else {
        tcsetattr(g_term.in_fd, TCSAFLUSH, t);
    }
}

// The terminal as it was before the editor started. Async-signal-safe.
void give_back_terminal() {
    if (!g_term.dead) bounded_write(g_term.out_fd, kExitModes, sizeof kExitModes - 1);
    set_modes(&g_term.saved);
}

// The editor's modes or its alternate screen are still on the terminal.
bool holds_terminal() {
    return g_term.active && (!g_term.suspended || g_term.lent) && !g_term.handed_back;
}

// Async-signal-safe.
void unlink_fatal_paths() {
    for (int i = 0; i < kFatalPaths; ++i) {
        if (g_term.fatal_path_set[i]) unlink(g_term.fatal_path[i]);
        g_term.fatal_path_set[i] = 0;
    }
}

// Used from signal handlers: only async-signal-safe calls.
void restore_from_signal() {
    if (holds_terminal()) give_back_terminal();
    unlink_fatal_paths();
}

void reraise(int sig) {
    struct sigaction sa {};
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
    _exit(128 + sig);
}

void on_crash(int sig) {
    if (!g_term.exiting) {
        g_term.exiting = 1;
        if (holds_terminal()) give_back_terminal();
        g_term.handed_back = 1;
        alarm(kCrashRescueSeconds);
        // The swap file still holds paged text: it goes only after the rescue.
        if (g_term.exit_hook) g_term.exit_hook(sig);
        if (g_term.exit_report) g_term.exit_report();
    }
    restore_from_signal();
    reraise(sig);
}

void poke_wake_pipe() {
    if (g_term.wake[1] >= 0) {
        int saved = errno;
        char c = 1;
        ssize_t r = write(g_term.wake[1], &c, 1);
        (void)r;  // full pipe: a wake-up is pending anyway
        errno = saved;
    }
}

void on_quit(int sig) {
    if (g_term.exiting) {
        // A hangup comes more than once (the pty closes, the session leader
        // dies): it must not cut short the saving it started. Another signal
        // while saving is a user who insists: leave at once.
        if (sig == SIGHUP) return;
        restore_from_signal();
        reraise(sig);
    }
    if (!g_term.quit_sig) g_term.quit_sig = sig;
    poke_wake_pipe();
}

void on_winch(int) {
    g_term.winch = 1;
    poke_wake_pipe();
}

void on_failed_write(int) {}

void set_handler(int sig, void (*fn)(int), int flags) {
    struct sigaction sa {};
    sa.sa_handler = fn;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = flags;
    sigaction(sig, &sa, nullptr);
}

// Raw mode and the editor's modes again, and a full repaint at the next wait.
void take_back_terminal() {
    if (!g_term.active || g_term.suspended || g_term.exiting) return;
    g_term.handed_back = 0;
    g_term.stuck = 0;
    tcsetattr(g_term.in_fd, TCSANOW, &g_term.raw);
    bounded_write(g_term.out_fd, kStartModes, sizeof kStartModes - 1);
    g_term.winch = 1;  // re-reads the size and repaints everything
    poke_wake_pipe();
}

void on_tstp(int) {
    const int saved = errno;
    if (g_term.active && !g_term.suspended && !g_term.exiting) {
        give_back_terminal();
        g_term.handed_back = 1;
    }
    set_handler(SIGTSTP, SIG_DFL, 0);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(SIGTSTP);  // stops here; an orphaned process group is not stopped
    set_handler(SIGTSTP, on_tstp, SA_RESTART);
    if (g_term.handed_back) take_back_terminal();  // SIGCONT has not done it
    errno = saved;
}

// Also after SIGSTOP, which cannot be caught: the shell may have put its own
// modes on the terminal while we were stopped.
void on_cont(int) {
    const int saved = errno;
    take_back_terminal();
    errno = saved;
}

void install_handlers() {
    for (int sig : kCrashSignals) set_handler(sig, on_crash, 0);
    for (int sig : kQuitSignals) set_handler(sig, on_quit, SA_RESTART);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) set_handler(sig, on_quit, SA_RESTART);
    for (int sig : kFailWriteSignals) set_handler(sig, on_failed_write, SA_RESTART);
    set_handler(SIGWINCH, on_winch, SA_RESTART);
    set_handler(SIGTSTP, on_tstp, SA_RESTART);
    set_handler(SIGCONT, on_cont, SA_RESTART);
}

void remove_handlers() {
    for (int sig : kCrashSignals) set_handler(sig, SIG_DFL, 0);
    for (int sig : kQuitSignals) set_handler(sig, SIG_DFL, 0);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) set_handler(sig, SIG_DFL, 0);
    for (int sig : kFailWriteSignals) set_handler(sig, SIG_DFL, 0);
    set_handler(SIGWINCH, SIG_DFL, 0);
    set_handler(SIGTSTP, SIG_DFL, 0);
    set_handler(SIGCONT, SIG_DFL, 0);
}

void read_size() {
    struct winsize ws {};
    if (ioctl(g_term.out_fd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
        g_term.rows = ws.ws_row;
        g_term.cols = ws.ws_col;
    } else {
        g_term.rows = 25;
        g_term.cols = 80;
    }
}

void make_raw(struct termios* t) {
    t->c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                         IXON | IXOFF);
    t->c_oflag &= ~static_cast<tcflag_t>(OPOST);
    t->c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    t->c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    t->c_cflag |= CS8;
    t->c_cc[VMIN] = 1;
    t->c_cc[VTIME] = 0;
}

void open_wake_pipe() {
    if (g_term.wake[0] >= 0) return;
    if (pipe(g_term.wake) != 0) {
        g_term.wake[0] = g_term.wake[1] = -1;
        return;
    }
    for (int fd : g_term.wake) {
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
}

void drain_wake_pipe() {
    if (g_term.wake[0] < 0) return;
    char buf[64];
    while (read(g_term.wake[0], buf, sizeof buf) > 0) {
    }
}

void at_exit_restore() {
    term_end();
}

void repaint() {
    if (g_term.repaint_hook) g_term.repaint_hook();
}

}  // namespace

const char* term_start_modes() {
    return kStartModes;
}
const char* term_exit_modes() {
    return kExitModes;
}

bool term_begin() {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return false;
    return term_begin_fds(STDIN_FILENO, STDOUT_FILENO);
}

bool term_begin_fds(int in_fd, int out_fd) {
    if (g_term.active) return true;
    if (!isatty(in_fd) || !isatty(out_fd)) return false;
    if (tcgetattr(in_fd, &g_term.saved) != 0) return false;
    g_term.in_fd = in_fd;
    g_term.out_fd = out_fd;
    g_term.raw = g_term.saved;
    make_raw(&g_term.raw);
    if (tcsetattr(in_fd, TCSAFLUSH, &g_term.raw) != 0) return false;
    g_term.dead = false;
    g_term.suspended = false;
    g_term.lent = false;
    g_term.exiting = 0;
    g_term.quit_sig = 0;
    g_term.winch = 0;
    g_term.handed_back = 0;
    g_term.stuck = 0;
    open_wake_pipe();
    read_size();
    g_term.active = true;
    install_handlers();
    if (!g_term.atexit_done) {
        std::atexit(at_exit_restore);
        g_term.atexit_done = true;
    }
    term_write(kStartModes, sizeof kStartModes - 1);
    return true;
}

void term_end() {
    if (!g_term.active) return;
    if (holds_terminal()) give_back_terminal();
    g_term.active = false;
    g_term.suspended = false;
    g_term.lent = false;
    g_term.handed_back = 0;
    remove_handlers();
    for (int& fd : g_term.wake) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
}

bool term_active() {
    return g_term.active;
}

int term_input_fd() {
    return g_term.active ? g_term.in_fd : -1;
}

int term_wake_fd() {
    return g_term.active ? g_term.wake[0] : -1;
}

namespace {
// Waits until the terminal takes output. A quit signal that comes while it
// does not (a terminal that stopped reading) ends the program from here.
void wait_writable() {
    struct pollfd p[2] = {{g_term.out_fd, POLLOUT, 0}, {g_term.wake[0], POLLIN, 0}};
    const int r = poll(p, p[1].fd >= 0 ? 2 : 1, -1);
    if (r <= 0 || p[1].revents == 0) return;
    drain_wake_pipe();
    if (g_term.quit_sig && !g_term.exiting) term_exit(g_term.quit_sig);
}

}  // namespace

bool term_write(const char* data, size_t n) {
    if (!g_term.active || g_term.dead) return false;
    while (n > 0) {
        ssize_t w = write_nonblocking(g_term.out_fd, data, n);
        if (w < 0 && errno == EINTR) continue;
        if (w < 0 && errno == EAGAIN) {
            wait_writable();
            continue;
        }
        if (w <= 0) {
            // EIO, EPIPE or a zero write: the terminal has gone away.
            g_term.dead = true;
            if (!g_term.exiting) term_exit(SIGHUP);
            return false;
        }
        data += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

void term_size(int* rows, int* cols) {
    *rows = g_term.active ? g_term.rows : 0;
    *cols = g_term.active ? g_term.cols : 0;
}

bool term_too_small() {
    return g_term.active && size_too_small(g_term.rows, g_term.cols);
}

void term_suspend() {
    if (!g_term.active || g_term.suspended) return;
    if (!g_term.handed_back) {
        term_write(kExitModes, sizeof kExitModes - 1);
        tcsetattr(g_term.in_fd, TCSAFLUSH, &g_term.saved);
    }
    g_term.suspended = true;
}

void term_resume() {
    if (!g_term.active || !g_term.suspended || g_term.lent) return;
    g_term.suspended = false;
    tcsetattr(g_term.in_fd, TCSAFLUSH, &g_term.raw);
    read_size();
    term_write(kStartModes, sizeof kStartModes - 1);
    repaint();
}

void term_lend() {
    if (!g_term.active || g_term.suspended) return;
    if (!g_term.handed_back) {
        term_write(kExitModes, kLendLength);
        tcsetattr(g_term.in_fd, TCSAFLUSH, &g_term.saved);
    }
    g_term.suspended = true;
    g_term.lent = true;
}

void term_take_back() {
    if (!g_term.active || !g_term.lent) return;
    g_term.suspended = false;
    g_term.lent = false;
    tcsetattr(g_term.in_fd, TCSAFLUSH, &g_term.raw);
    read_size();
    term_write(kStartModes + kAltScreenOn.size(), kTakeBackLength);
}

void term_set_exit_hook(void (*hook)(int sig)) {
    g_term.exit_hook = hook;
}

void term_set_repaint_hook(void (*hook)()) {
    g_term.repaint_hook = hook;
}

void term_set_fatal_unlink(const char* path, int which) {
    if (which < 0 || which >= kFatalPaths) return;
    g_term.fatal_path_set[which] = 0;
    if (!path) return;
    size_t n = std::strlen(path);
    if (n >= sizeof g_term.fatal_path[which]) return;
    std::memcpy(g_term.fatal_path[which], path, n + 1);
    g_term.fatal_path_set[which] = 1;
}

void term_set_exit_report(void (*report)()) {
    g_term.exit_report = report;
}

void term_exit(int sig) {
    if (!g_term.exiting) {
        g_term.exiting = 1;
        if (g_term.exit_hook) g_term.exit_hook(sig);
    }
    unlink_fatal_paths();
    term_end();
    if (g_term.exit_report) g_term.exit_report();
    // The parent sees the signal that ended us; the terminal gone is a hangup.
    if (sig != 0) reraise(sig);
    _exit(0);
}

bool term_signal_pending() {
    return g_term.winch || g_term.quit_sig;
}

void term_service_signals() {
    if (!g_term.active) return;
    drain_wake_pipe();
    if (g_term.quit_sig) term_exit(g_term.quit_sig);
    if (g_term.winch) {
        g_term.winch = 0;
        read_size();
        repaint();
    }
}
