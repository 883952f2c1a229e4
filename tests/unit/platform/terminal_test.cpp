// The terminal layer on a pty: the modes go on at start and off on every way
// out (term_end, a fatal signal, SIGTERM), and the saved termios comes back.
#include "platform/terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <string>

namespace {

// A pty pair with both ends held by the test: the terminal layer gets slave, and what it writes is
// read back from master. A failed step in the constructor leaves slave at -1, so each test asserts
// slave >= 0 before using it.
struct Pty {
    int master = -1;
    int slave = -1;
    Pty() {
        // O_NOCTTY, here and on the slave, keeps the pty from becoming the controlling terminal of
        // the test process.
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
        slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    }
    ~Pty() {
        if (slave >= 0) close(slave);
        if (master >= 0) close(master);
    }
    // Everything the program side wrote so far (waits briefly for the first byte).
    std::string drain(int first_wait_ms = 200) const {
        std::string out;
        char buf[4096];
        int wait = first_wait_ms;
        for (;;) {
            struct pollfd p = {master, POLLIN, 0};
            // A timeout or an error ends the loop. After the first bytes the wait drops to 20 ms,
            // so output written in several pieces is joined while a finished writer costs little
            // time.
            if (poll(&p, 1, wait) <= 0) break;
            ssize_t n = read(master, buf, sizeof buf);
            if (n <= 0) break;
            out.append(buf, static_cast<size_t>(n));
            wait = 20;
        }
        return out;
    }
};

std::string start_modes() {
    return term_start_modes();
}
std::string exit_modes() {
    return term_exit_modes();
}

}  // namespace

TEST(Terminal, HeadlessWhenNotATerminal) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    EXPECT_FALSE(term_begin_fds(fds[0], fds[1]));
    EXPECT_FALSE(term_active());
    int rows = -1, cols = -1;
    term_size(&rows, &cols);
    EXPECT_EQ(rows, 0);
    EXPECT_EQ(cols, 0);
    EXPECT_FALSE(term_write("x", 1));
    term_end();  // harmless without a terminal
    close(fds[0]);
    close(fds[1]);
}

TEST(Terminal, ModesOnAtStartAndOffAtEndOnce) {
    Pty pty;
    ASSERT_GE(pty.slave, 0);
    struct termios before {};
    ASSERT_EQ(tcgetattr(pty.slave, &before), 0);

    ASSERT_TRUE(term_begin_fds(pty.slave, pty.slave));
    EXPECT_EQ(pty.drain(), start_modes());
    struct termios raw {};
    tcgetattr(pty.slave, &raw);
    // ISIG off makes Ctrl-C an input byte instead of a signal, and ICRNL off keeps a typed CR from
    // turning into LF.
    EXPECT_EQ(raw.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
    EXPECT_EQ(raw.c_iflag & (IXON | ICRNL), 0u);
    EXPECT_EQ(raw.c_oflag & OPOST, 0u);
    EXPECT_GE(term_wake_fd(), 0);

    term_suspend();
    EXPECT_EQ(pty.drain(), exit_modes());
    int repaints = 0;
    // The hook's lambda captures nothing, so it reaches the local count through a static pointer;
    // the hook is cleared below before that local goes away.
    static int* counter = nullptr;
    counter = &repaints;
    term_set_repaint_hook([] { ++*counter; });
    term_resume();
    EXPECT_EQ(pty.drain(), start_modes());
    EXPECT_EQ(repaints, 1);
    term_set_repaint_hook(nullptr);

    term_end();
    EXPECT_EQ(pty.drain(), exit_modes());
    term_end();
    EXPECT_EQ(pty.drain(50), "");
    struct termios after {};
    tcgetattr(pty.slave, &after);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
    EXPECT_FALSE(term_active());
}

// Lending the screen to a program: the exit modes without leaving the
// alternate screen, cooked mode; taking it back: the start modes without
// entering it again (that would clear the program's output), raw mode, and
// no repaint asked for.
TEST(Terminal, LendingKeepsTheAlternateScreen) {
    Pty pty;
    ASSERT_GE(pty.slave, 0);
    struct termios before {};
    ASSERT_EQ(tcgetattr(pty.slave, &before), 0);
    ASSERT_TRUE(term_begin_fds(pty.slave, pty.slave));
    pty.drain();
    static int repaints;
    repaints = 0;
    term_set_repaint_hook([] { ++repaints; });
    const std::string on = "\x1b[?1049h", off = "\x1b[?1049l";
    // These two assertions pin the alternate-screen switch as the very first start mode and the
    // very last exit mode, which is what lets the substr calls below cut it off by length alone.
    ASSERT_EQ(start_modes().substr(0, on.size()), on);
    ASSERT_EQ(exit_modes().substr(exit_modes().size() - off.size()), off);

    term_lend();
    EXPECT_EQ(pty.drain(), exit_modes().substr(0, exit_modes().size() - off.size()));
    struct termios lent {};
    tcgetattr(pty.slave, &lent);
    EXPECT_EQ(lent.c_lflag, before.c_lflag);
    EXPECT_EQ(lent.c_oflag, before.c_oflag);
    term_resume();  // not a suspension: nothing happens
    EXPECT_EQ(pty.drain(50), "");

    term_take_back();
    EXPECT_EQ(pty.drain(), start_modes().substr(on.size()));
    struct termios raw {};
    tcgetattr(pty.slave, &raw);
    EXPECT_EQ(raw.c_lflag & (ECHO | ICANON | ISIG), 0u);
    EXPECT_EQ(raw.c_oflag & OPOST, 0u);
    EXPECT_EQ(repaints, 0);
    term_take_back();  // once only
    EXPECT_EQ(pty.drain(50), "");

    // Ended while lent: the alternate screen is left too.
    term_lend();
    // Dropping the lend's output leaves only what term_end writes: the full exit modes, including
    // those the lend had already sent.
    pty.drain();
    term_end();
    EXPECT_EQ(pty.drain(), exit_modes());
    term_set_repaint_hook(nullptr);
}

TEST(Terminal, ResizeIsPickedUpByTheNextService) {
    Pty pty;
    ASSERT_GE(pty.slave, 0);
    struct winsize ws = {30, 100, 0, 0};
    ioctl(pty.master, TIOCSWINSZ, &ws);
    ASSERT_TRUE(term_begin_fds(pty.slave, pty.slave));
    pty.drain();
    static int repaints;
    repaints = 0;
    term_set_repaint_hook([] { ++repaints; });
    ws = {20, 70, 0, 0};
    ioctl(pty.master, TIOCSWINSZ, &ws);
    // The pty is not this process's controlling terminal, so changing its size sends no SIGWINCH
    // here and the test raises it. raise returns after the handler has run, so the pending flag
    // can be checked at once.
    raise(SIGWINCH);
    EXPECT_TRUE(term_signal_pending());
    struct pollfd p = {term_wake_fd(), POLLIN, 0};
    EXPECT_EQ(poll(&p, 1, 0), 1);  // the wait would wake
    term_service_signals();
    EXPECT_EQ(repaints, 1);
    int rows, cols;
    term_size(&rows, &cols);
    EXPECT_EQ(rows, 20);
    EXPECT_EQ(cols, 70);
    EXPECT_TRUE(term_too_small());
    EXPECT_FALSE(term_signal_pending());
    term_set_repaint_hook(nullptr);
    term_end();
}

namespace {
// Runs body in a child that owns the pty's slave; returns its wait status and
// what it wrote to the terminal.
template <typename F>
int run_child(Pty& pty, F body, std::string* written) {
    pid_t pid = fork();
    if (pid == 0) {
        // The exit codes 90 to 92 mark ends the tests do not want: each caller asserts
        // WIFSIGNALED, which an ordinary exit fails. _exit also skips the atexit handlers and
        // stdio buffers that fork copied from the parent.
        if (!term_begin_fds(pty.slave, pty.slave)) _exit(90);
        body();
        _exit(91);
    }
    int status = 0;
    std::string out;
    for (;;) {
        // Draining between the WNOHANG checks keeps the child from blocking on a full pty buffer
        // and paces the loop. The parent's own open slave keeps the pty from hanging up when the
        // child dies.
        out += pty.drain(100);
        if (waitpid(pid, &status, WNOHANG) == pid) break;
    }
    // Catches bytes written after the last drain but before the child ended.
    out += pty.drain(20);
    *written = out;
    return status;
}
}  // namespace

TEST(Terminal, FatalSignalRestoresUnlinksAndReraises) {
    Pty pty;
    ASSERT_GE(pty.slave, 0);
    char path[] = "/tmp/toq_fatal_XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    std::string out;
    int status = run_child(
        pty,
        [&] {
            term_set_fatal_unlink(path);
            raise(SIGABRT);
        },
        &out);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGABRT);
    EXPECT_EQ(out, start_modes() + exit_modes());
    // The parent made this file, so its absence shows that the child's signal handling removed it;
    // the unlink below only matters when that failed.
    EXPECT_NE(access(path, F_OK), 0);
    unlink(path);
}

TEST(Terminal, FatalSignalWhileLentLeavesTheAlternateScreen) {
    Pty pty;
    ASSERT_GE(pty.slave, 0);
    std::string out;
    int status = run_child(
        pty,
        [] {
            term_lend();
            raise(SIGABRT);
        },
        &out);
    ASSERT_TRUE(WIFSIGNALED(status));
    const std::string off = "\x1b[?1049l";
    // First the lend's part, without the final alternate-screen switch, then the whole exit modes
    // on the fatal signal.
    EXPECT_EQ(out, start_modes() + exit_modes().substr(0, exit_modes().size() - off.size()) +
                       exit_modes());
}

TEST(Terminal, SigtermRunsTheExitHookAtTheNextWait) {
    Pty pty;
    ASSERT_GE(pty.slave, 0);
    char path[] = "/tmp/toq_hook_XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    unlink(path);
    static const char* hook_path;
    // Set before the fork so the child inherits it. The file was unlinked above, so one found
    // later was made by the hook.
    hook_path = path;
    std::string out;
    int status = run_child(
        pty,
        [] {
            term_set_exit_hook([](int sig) {
                int f = open(hook_path, O_CREAT | O_WRONLY, 0600);
                if (f >= 0 && sig == SIGTERM) (void)!write(f, "saved", 5);
                if (f >= 0) close(f);
            });
            raise(SIGTERM);  // arrives while busy: only flagged
            // The hook runs inside this call, and the process then dies of SIGTERM without
            // reaching the _exit(91) in run_child.
            term_service_signals();
        },
        &out);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_EQ(out, start_modes() + exit_modes());
    char buf[8] = {};
    int f = open(path, O_RDONLY);
    ASSERT_GE(f, 0);
    EXPECT_EQ(read(f, buf, sizeof buf), 5);
    close(f);
    unlink(path);
}

TEST(Terminal, SecondSigtermDuringTheHookLeavesAtOnce) {
    Pty pty;
    ASSERT_GE(pty.slave, 0);
    std::string out;
    int status = run_child(
        pty,
        [] {
            term_set_exit_hook([](int) {
                raise(SIGTERM);
                _exit(92);  // not reached: the second signal ends the program
            });
            // This first SIGTERM is only flagged; the service call starts the hook, whose own
            // raise is the second. The exit modes must still appear just once.
            raise(SIGTERM);
            term_service_signals();
        },
        &out);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_EQ(out, start_modes() + exit_modes());
}
