// posix_spawn and the wait for the child: the child gets the default action
// of every signal the editor handles and an empty mask; the editor ignores
// SIGINT, SIGQUIT and SIGTSTP meanwhile (those keys belong to the child in
// cooked mode), and a child stopped by the job-control keys is continued, so
// the wait can never hang on it.
#include "platform/process.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

#include "platform/terminal.h"

extern char** environ;

namespace {

constexpr int kIgnored[] = {SIGINT, SIGQUIT, SIGTSTP};
constexpr int kDefaulted[] = {SIGINT,  SIGQUIT,  SIGTSTP, SIGTTIN, SIGTTOU, SIGHUP,
                              SIGTERM, SIGWINCH, SIGPIPE, SIGCHLD, SIGALRM};
constexpr int kPollMs = 20;

int error_code(int err) {
    switch (err) {
        case ENOENT:
        case ENOTDIR:
            return kRunNotFound;
        case EACCES:
        case ENOEXEC:
        case EPERM:
            return kRunNotExecutable;
        case ENOMEM:
        case E2BIG:
        case EAGAIN:
            return kRunNoMemory;
        default:
            return err;
    }
}

int spawn(pid_t* pid, const char* path, char* const argv[], bool search_path) {
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t set;
    sigemptyset(&set);
    for (int sig : kDefaulted) sigaddset(&set, sig);
    posix_spawnattr_setsigdefault(&attr, &set);
    sigemptyset(&set);
    posix_spawnattr_setsigmask(&attr, &set);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    const int rc = search_path ? posix_spawnp(pid, path, nullptr, &attr, argv, environ)
                               : posix_spawn(pid, path, nullptr, &attr, argv, environ);
    posix_spawnattr_destroy(&attr);
    return rc;
}

int wait_for(pid_t pid, void (*on_signal)()) {
    for (;;) {
        int status = 0;
        const pid_t r = waitpid(pid, &status, WNOHANG | WUNTRACED);
        if (r == pid) {
            if (WIFSTOPPED(status)) {
                kill(pid, SIGCONT);
                continue;
            }
            if (WIFEXITED(status)) return WEXITSTATUS(status);
            if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
        }
        if (r < 0 && errno != EINTR) return 0;  // nothing left to wait for
        // The wake pipe stays readable until the signal is answered, so it
        // is watched only when someone answers.
        struct pollfd p = {on_signal ? term_wake_fd() : -1, POLLIN, 0};
        poll(&p, p.fd >= 0 ? 1 : 0, kPollMs);
        if (on_signal && term_signal_pending()) on_signal();
    }
}

}  // namespace

int run_program(const char* path, char* const argv[], bool search_path, int* error,
                void (*on_signal)()) {
    struct sigaction ignore {
    }, saved[3];
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    for (int i = 0; i < 3; ++i) sigaction(kIgnored[i], &ignore, &saved[i]);

    pid_t pid = 0;
    const int rc = spawn(&pid, path, argv, search_path);
    const int result = rc == 0 ? wait_for(pid, on_signal) : -1;
    if (rc != 0 && error) *error = error_code(rc);

    for (int i = 0; i < 3; ++i) sigaction(kIgnored[i], &saved[i], nullptr);
    return result;
}
