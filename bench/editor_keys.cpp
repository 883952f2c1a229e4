// Terminal bytes and time per keystroke for the editor and two peers (nano,
// vim), each run in its own tmux server at 80 x 25 with the same keys: opening
// a 400 KB file to the first full screen, one character typed in insert mode
// in the middle of a line, a Down that scrolls one row, a PgDn, and 200 PgDn
// held through a 5 MB file. Bytes are what the editor writes to its terminal
// (tmux pipe-pane); time runs from the keys sent to the last byte written,
// the median of 7 presses for the single keys.
// Usage: bench_editor_keys [path of toq]  (default: toq beside this program)
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "config/setup_values.h"

namespace {

using Clock = std::chrono::steady_clock;

const char* const kWords[] = {"the",  "editor", "keeps",  "every", "line", "of",   "text", "in",
                              "one",  "block",  "and",    "pages", "it",   "to",   "a",    "swap",
                              "file", "when",   "memory", "runs",  "out",  "again"};

// A line of 30 to 74 characters, or of 80 to 124 when long (the 5 MB file
// stays under the 65,535 lines a text may have); words drawn at random, so
// that no two screens of the file look alike.
std::string prose(uint32_t* seed, bool long_lines) {
    const auto next = [seed] {
        *seed = *seed * 1103515245u + 12345u;
        return (*seed >> 16) & 0x7FFF;
    };
    std::string line;
    const size_t want = (long_lines ? 80 : 30) + next() % 45;
    while (line.size() < want) {
        if (!line.empty()) line += ' ';
        line += kWords[next() % (sizeof kWords / sizeof kWords[0])];
    }
    line.resize(want);
    return line;
}

void write_text_file(const std::string& path, size_t bytes, bool long_lines) {
    std::ofstream f(path, std::ios::binary);
    size_t written = 0;
    uint32_t seed = 1;
    while (written < bytes) {
        const std::string line = prose(&seed, long_lines) + "\r\n";
        f << line;
        written += line.size();
    }
}

int run(const std::vector<std::string>& args, std::string* out = nullptr) {
    int pipefd[2];
    if (pipe(pipefd) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipefd[1], 1);
        close(pipefd[0]);
        close(pipefd[1]);
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(pipefd[1]);
    char buf[4096];
    ssize_t n;
    while ((n = read(pipefd[0], buf, sizeof buf)) > 0) {
        if (out) out->append(buf, static_cast<size_t>(n));
    }
    close(pipefd[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

off_t file_size(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_size : 0;
}

// One editor in a private tmux server, its output copied to a file.
struct Session {
    std::string socket;
    std::string capture;

    int tmux(std::vector<std::string> args, std::string* out = nullptr) const {
        args.insert(args.begin(), {"tmux", "-L", socket, "-f", "/dev/null"});
        return run(args, out);
    }
};

struct Figure {
    long bytes = 0;
    double ms = 0;
};

// Waits until the output has not grown for quiet_ms; the bytes since `from`
// and the time from `sent` to the last growth.
Figure settle(const Session& s, off_t from, Clock::time_point sent, int quiet_ms) {
    off_t size = file_size(s.capture);
    Clock::time_point last = size > from ? Clock::now() : sent;
    Clock::time_point changed = Clock::now();
    const Clock::time_point give_up = Clock::now() + std::chrono::seconds(120);
    while (Clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::microseconds(500));
        const off_t now_size = file_size(s.capture);
        if (now_size != size) {
            size = now_size;
            last = changed = Clock::now();
        } else if (Clock::now() - changed > std::chrono::milliseconds(quiet_ms)) {
            break;
        }
    }
    Figure f;
    f.bytes = static_cast<long>(size - from);
    f.ms = std::chrono::duration<double, std::milli>(last - sent).count();
    return f;
}

bool start(Session& s, const std::string& name, const std::string& command,
           const std::string& dir) {
    s.socket = "toqbench_" + name + "_" + std::to_string(getpid());
    s.capture = dir + "out_" + name + ".bin";
    std::remove(s.capture.c_str());
    // The pane waits for one line before it starts the editor, so that the
    // copy of its output is in place first.
    const std::string wrapped = "cd " + dir + " && stty -echo && read go && exec " + command +
                                " 2>" + dir + "err_" + name + ".txt";
    if (s.tmux({"new-session", "-d", "-x", "80", "-y", "25", wrapped}) != 0) return false;
    s.tmux({"set", "-g", "status", "off"});
    s.tmux({"set", "-g", "escape-time", "0"});
    s.tmux({"pipe-pane", "-O", "cat >> " + s.capture});
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    return true;
}

void stop(Session& s) {
    s.tmux({"kill-server"});
}

Figure keys(const Session& s, const std::vector<std::string>& k, int quiet_ms = 150) {
    const off_t before = file_size(s.capture);
    const Clock::time_point sent = Clock::now();
    std::vector<std::string> args = {"send-keys"};
    args.insert(args.end(), k.begin(), k.end());
    s.tmux(args);
    return settle(s, before, sent, quiet_ms);
}

void untimed(const Session& s, const std::vector<std::string>& k, int repeat = 1) {
    std::vector<std::string> args = {"send-keys"};
    if (repeat > 1) {
        args.push_back("-N");
        args.push_back(std::to_string(repeat));
    }
    args.insert(args.end(), k.begin(), k.end());
    s.tmux(args);
    settle(s, file_size(s.capture), Clock::now(), 300);
}

// The median of several presses (tmux adds a few milliseconds of noise).
constexpr int kRepeats = 7;

Figure median_of(const Session& s, const std::vector<std::string>& k) {
    std::vector<Figure> all;
    for (int i = 0; i < kRepeats; ++i) all.push_back(keys(s, k));
    std::sort(all.begin(), all.end(), [](const Figure& a, const Figure& b) { return a.ms < b.ms; });
    Figure m = all[kRepeats / 2];
    std::vector<long> bytes;
    for (const Figure& f : all) bytes.push_back(f.bytes);
    std::sort(bytes.begin(), bytes.end());
    m.bytes = bytes[kRepeats / 2];
    return m;
}

struct Peer {
    const char* name;
    std::string command;  // the file name is appended
    std::vector<std::string> to_top;
    std::vector<std::string> insert_on;   // into insert mode
    std::vector<std::string> insert_off;  // back out of it
};

struct Results {
    Figure open, type, scroll, page, held;
};

Results measure(const Peer& p, const std::string& dir) {
    Results r;
    Session s;
    if (!start(s, p.name, p.command + " big400k.txt", dir)) return r;
    r.open = keys(s, {"Enter"}, 500);
    untimed(s, {"Down"}, 10);
    untimed(s, {"Right"}, 20);
    if (!p.insert_on.empty()) untimed(s, p.insert_on);
    r.type = median_of(s, {"x"});
    if (!p.insert_off.empty()) untimed(s, p.insert_off);
    untimed(s, p.to_top);
    untimed(s, {"Down"}, 30);  // the cursor on the last row that does not scroll
    r.scroll = median_of(s, {"Down"});
    r.page = median_of(s, {"PgDn"});
    stop(s);

    Session h;
    if (!start(h, std::string(p.name) + "_5m", p.command + " big5m.txt", dir)) return r;
    keys(h, {"Enter"}, 800);
    r.held = keys(h, {"-N", "200", "PgDn"}, 400);
    stop(h);
    return r;
}

std::string self_dir() {
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return "./";
    path[n] = '\0';
    char* slash = std::strrchr(path, '/');
    if (slash) slash[1] = '\0';
    return path;
}

int shell(const std::string& command) {
    return std::system(command.c_str());
}

void ensure_peers() {
    // The peers are installed here only, never by the test suite.
    if (shell("command -v nano >/dev/null && command -v vim >/dev/null") != 0) {
        const int r = shell(
            "DEBIAN_FRONTEND=noninteractive apt-get update -qq >/dev/null 2>&1; "
            "DEBIAN_FRONTEND=noninteractive apt-get install -y -qq nano vim >/dev/null 2>&1");
        if (r != 0) std::fprintf(stderr, "(apt-get install nano vim failed)\n");
    }
}

bool have(const char* program) {
    return shell(std::string("command -v ") + program + " >/dev/null") == 0;
}

void print_row(const char* what, const Figure& toq, const Figure* peers, int n) {
    std::printf("%-26s %9ld %8.1f", what, toq.bytes, toq.ms);
    for (int i = 0; i < n; ++i) {
        const double rb = peers[i].bytes ? static_cast<double>(toq.bytes) / peers[i].bytes : 0;
        const double rt = peers[i].ms > 0 ? toq.ms / peers[i].ms : 0;
        std::printf(" | %9ld %8.1f  %5.2fx %5.2fx", peers[i].bytes, peers[i].ms, rb, rt);
    }
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    char resolved[4096];
    const std::string given = argc > 1 ? argv[1] : self_dir() + "toq";
    const std::string toq = realpath(given.c_str(), resolved) ? resolved : given;
    if (access(toq.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "no toq at %s\n", toq.c_str());
        return 1;
    }
    ensure_peers();
    char tmpl[] = "/tmp/toq_bench_XXXXXX";
    const char* made = mkdtemp(tmpl);
    if (!made) return 1;
    const std::string dir = std::string(made) + "/";
    write_text_file(dir + "big400k.txt", 400 * 1024, false);
    write_text_file(dir + "big5m.txt", 5 * 1024 * 1024, true);
    // TOQ.CFG: the built-in settings, typing in insert mode.
    {
        SetupValues v = setup_defaults();
        v.default_mode = 1;
        std::ofstream f(dir + "TOQ.CFG", std::ios::binary);
        const char version[2] = {static_cast<char>(kSetupVersion & 0xFF),
                                 static_cast<char>(kSetupVersion >> 8)};
        f.write(version, 2);
        f.write(reinterpret_cast<const char*>(&v), sizeof v);
    }

    std::vector<Peer> editors = {
        {"toq", "env TOQ=" + dir + " " + toq, {"M-g", "t"}, {}, {}},
        {"nano", "nano -I", {"M-\\"}, {}, {}},
        {"vim", "vim -u NONE -i NONE -N", {"g", "g"}, {"i"}, {"Escape"}},
    };
    std::vector<Results> results;
    std::vector<const char*> names;
    for (const Peer& p : editors) {
        if (std::strcmp(p.name, "toq") != 0 && !have(p.name)) {
            std::printf("(%s is not installed: left out)\n", p.name);
            continue;
        }
        results.push_back(measure(p, dir));
        names.push_back(p.name);
    }
    std::printf("%-26s %18s", "bytes / ms (80x25, tmux)", "toq");
    for (size_t i = 1; i < names.size(); ++i)
        std::printf(" | %18s  toq/peer bytes, time", names[i]);
    std::printf("\n");
    std::vector<Figure> peers(names.size());
    const auto row = [&](const char* what, Figure Results::*field) {
        for (size_t i = 1; i < results.size(); ++i) peers[i - 1] = results[i].*field;
        print_row(what, results[0].*field, peers.data(), static_cast<int>(results.size()) - 1);
    };
    row("open 400 KB, first screen", &Results::open);
    row("type 1 char mid-line", &Results::type);
    row("Down, scrolls one row", &Results::scroll);
    row("PgDn", &Results::page);
    row("200 x PgDn held, 5 MB", &Results::held);
    if (std::getenv("TOQ_BENCH_KEEP")) {
        std::printf("(files kept in %s)\n", dir.c_str());
    } else if (shell("rm -rf " + dir) != 0)
        std::fprintf(stderr, "(could not remove %s)\n", dir.c_str());
    return 0;
}
