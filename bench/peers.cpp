// TOQ beside nano and vim on the wire: each editor runs on its own 80x25 pty,
// gets the same keystrokes as a terminal would send them, and the bytes it
// writes back until it goes quiet are counted and timed (key to last byte).
// Then TOQ beside nano on larger ptys, 120x40 and 200x60, where both fill
// the terminal.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/bench_util.h"
#include "settings/setup_values.h"

namespace {

using bench::Lcg;
using bench::on_path;
using bench::sleeping;
using bench::toq_beside_us;
using bench::write_file;

using Clock = std::chrono::steady_clock;

constexpr int kRows = 25;
constexpr int kCols = 80;
// An editor is done with a key when it has written nothing for this long and
// sleeps waiting for input.
constexpr int kQuietMs = 150;
constexpr int kHoldQuietMs = 300;
constexpr int kStartTimeoutMs = 15000;
constexpr int kKeyTimeoutMs = 3000;
constexpr int kRepeats = 9;
constexpr int kHeldPresses = 200;
constexpr int kHeldRuns = 3;

// Shown on line 20 of both files: every editor has it on its first screen.
const char* const kMarker = "quokka";

// ---------------------------------------------------------------------------
// Test files

const char* const kWords[] = {"line", "of",    "words",  "for",    "paging", "through", "a",
                              "text", "that",  "keeps",  "each",   "row",    "short",   "enough",
                              "to",   "fit",   "the",    "screen", "and",    "never",   "wraps",
                              "so",   "every", "editor", "shows",  "same",   "cells",   "one",
                              "key",  "moves", "down",   "page",   "typed",  "middle",  "end"};
constexpr unsigned kWordCount = sizeof kWords / sizeof kWords[0];

std::string word_line(Lcg& r, size_t want) {
    std::string line;
    while (line.size() < want) {
        if (!line.empty()) line += ' ';
        line += kWords[r.next() % kWordCount];
    }
    line.resize(want);
    if (line.back() == ' ') line.back() = 's';
    return line;
}

// The same columns with a few UTF-8 characters in them: two accented
// letters, a CJK character and an emoji (each of those two columns wide).
void put_utf8(std::string& line) {
    if (line.size() > 61) line.replace(60, 2, "\xf0\x9f\x98\x80");
    if (line.size() > 41) line.replace(40, 2, "\xe4\xb8\xad");
    if (line.size() > 20) line.replace(20, 1, "\xc3\xbc");
    if (line.size() > 10) line.replace(10, 1, "\xc3\xa9");
}

// Lines of lengths lo..hi ended by `end` (CR LF or LF, which every editor
// here reads), line 1 at least 64 long for typing in its middle, the marker on
// line 20. Stops after max_lines or at max_bytes, whichever comes first.
std::string make_text(unsigned seed, size_t lo, size_t hi, size_t max_lines, size_t max_bytes,
                      const char* end, bool utf8) {
    Lcg r{seed};
    std::string text;
    for (size_t n = 0; n < max_lines && text.size() < max_bytes; ++n) {
        size_t want = n == 0 ? std::max<size_t>(64, hi) : lo + r.next() % (hi - lo + 1);
        std::string line = word_line(r, want);
        if (utf8) put_utf8(line);
        if (n == 19) line.replace(0, std::strlen(kMarker), kMarker);
        text += line;
        text += end;
    }
    return text;
}

// TOQ stops at start-up with an error box when it finds no settings file, so
// it gets one with the built-in settings (overwrite mode, as it ships).
bool write_settings(const std::string& dir) {
    return bench::write_settings(dir, setup_defaults());
}

// ---------------------------------------------------------------------------
// Editors

enum EditorId { kToq, kNano, kVim, kMg, kNe, kDte, kJoe, kEditorCount };
const char* const kEditorNames[kEditorCount] = {"toq", "nano", "vim", "mg", "ne", "dte", "joe"};

// The keys each editor takes for the acts that differ between them (nullptr:
// it has none). vim deletes from normal mode; the others edit where they start.
struct EditorKeys {
    const char* insert_mode;  // after moving into line 1
    const char* overwrite_mode;
    const char* del;
    const char* backspace;
    const char* bottom;  // to the end of the file
};
const EditorKeys kKeys[kEditorCount] = {
    {"", "", "\x1b[3~", "\x7f", "\x1bgb"},                      // toq: modes from its status line
    {"", nullptr, "\x1b[3~", "\x7f", "\x1b/"},                  // nano has no overwrite mode
    {"i", "R", "x", "X", "G"},                                  //
    {"", "\x1bxoverwrite-mode\r", "\x1b[3~", "\x7f", "\x1b>"},  // mg
    {"", "\x1b[2~", "\x1b[3~", "\x7f", "\x0bMoveEOF\r"},        // ne: Insert toggles; ^K commands
    {"", nullptr, "\x1b[3~", "\x7f",
     "\x1b"
     "e"},                                      // dte has no overwrite key
    {"", "\x14t", "\x1b[3~", "\x7f", "\x0bv"},  // joe: ^T T, ^K V
};

struct Editor {
    EditorId id;
    std::string path;  // empty: not there
    std::string why;   // why it is not measured
};

bool apt_install(const std::string& names) {
    std::string cmd = "apt-get install -y" + names +
                      " >/dev/null 2>&1 || (apt-get update >/dev/null 2>&1 && apt-get install -y" +
                      names + " >/dev/null 2>&1)";
    return std::system(cmd.c_str()) == 0;
}

// The peers come from apt (each the Debian package of its name) when we may
// install them, else they are left out. TOQ_PEERS=toq,ne,... measures only those.
void find_peers(Editor eds[]) {
    std::string missing;
    for (int e = kNano; e < kEditorCount; ++e) {
        if (on_path(kEditorNames[e]).empty()) missing += std::string(" ") + kEditorNames[e];
    }
    if (!missing.empty() && geteuid() == 0) {
        std::printf("installing%s with apt-get\n", missing.c_str());
        std::fflush(stdout);
        if (!apt_install(missing)) {
            // One unknown package fails them all: then one at a time.
            for (int e = kNano; e < kEditorCount; ++e) {
                if (on_path(kEditorNames[e]).empty())
                    apt_install(std::string(" ") + kEditorNames[e]);
            }
        }
    }
    const char* only = std::getenv("TOQ_PEERS");
    for (int e = kNano; e < kEditorCount; ++e) {
        eds[e].path = on_path(kEditorNames[e]);
        if (eds[e].path.empty())
            eds[e].why = std::string(kEditorNames[e]) + " is missing (apt-get install " +
                         kEditorNames[e] + ")";
    }
    if (!only || !*only) return;
    std::string list = std::string(",") + only + ",";
    for (int e = 0; e < kEditorCount; ++e) {
        if (list.find(std::string(",") + kEditorNames[e] + ",") == std::string::npos) {
            eds[e].path.clear();
            eds[e].why = "left out by TOQ_PEERS";
        }
    }
}

std::vector<std::string> editor_argv(const Editor& e, const std::string& file) {
    switch (e.id) {
        case kNano:
            return {e.path, "--ignorercfiles", file};
        case kVim:
            // No vimrc, no defaults.vim, no viminfo, no swap file, no X server.
            return {e.path, "-u", "NONE", "-N", "-i", "NONE", "-n", "-X", file};
        case kMg:
            return {e.path, "-n", file};  // no backup files
        case kNe:
            return {e.path, "--no-config", file};
        case kDte:
            return {e.path, "-R", "-H", file};  // no user config, no history
        default:
            return {e.path, file};
    }
}

// ---------------------------------------------------------------------------
// A session: one editor on one pty

struct Session {
    pid_t pid = -1;
    int fd = -1;
    bool app_cursor = false;  // the editor set DECCKM: arrows come as SS3
    bool ended = false;
};

// What one key (or the start) cost: the bytes the editor wrote and the time
// from the key to its last byte.
struct Frame {
    size_t bytes = 0;
    double ms = 0;
    bool ok = false;
    std::string raw;
};

double ms_between(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// The printable text of terminal output, escape sequences left out.
std::string visible_text(const std::string& raw) {
    std::string out;
    for (size_t i = 0; i < raw.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(raw[i]);
        if (c != 0x1b) {
            if (c >= 0x20 && c != 0x7f) out += static_cast<char>(c);
            continue;
        }
        if (i + 1 >= raw.size()) break;
        char kind = raw[++i];
        if (kind == '[') {
            while (i + 1 < raw.size() && !(raw[i + 1] >= 0x40 && raw[i + 1] <= 0x7e)) ++i;
            ++i;
        } else if (kind == ']' || kind == 'P' || kind == '_') {
            while (i + 1 < raw.size() && raw[i + 1] != '\a' && !(raw[i + 1] == 0x1b)) ++i;
            ++i;
            if (i < raw.size() && raw[i] == 0x1b) ++i;  // the ST's backslash
        } else if (kind == '(' || kind == ')' || kind == '#') {
            ++i;
        }
    }
    return out;
}

void note_modes(Session& s, const std::string& raw) {
    size_t set = raw.rfind("\x1b[?1h");
    size_t reset = raw.rfind("\x1b[?1l");
    if (set != std::string::npos && (reset == std::string::npos || set > reset))
        s.app_cursor = true;
    if (reset != std::string::npos && (set == std::string::npos || reset > set))
        s.app_cursor = false;
}

// Reads what the editor writes from `from` on until it has written at least
// one byte (and the marker, when given), then stays quiet for quiet_ms while
// sleeping. No byte within first_ms ends it with nothing.
Frame collect(Session& s, Clock::time_point from, const char* marker, int quiet_ms, int first_ms) {
    Frame f;
    Clock::time_point last = from;
    bool seen = marker == nullptr;
    char buf[65536];
    for (;;) {
        Clock::time_point now = Clock::now();
        int wait = quiet_ms;
        if (f.raw.empty() || !seen) {
            double limit = f.raw.empty() ? first_ms : kStartTimeoutMs;
            if (ms_between(from, now) > limit) {
                f.ok = f.raw.empty() && marker == nullptr;
                break;
            }
            wait = 20;
        } else {
            double quiet = ms_between(last, now);
            if (quiet >= quiet_ms && sleeping(s.pid)) {
                f.ok = true;
                break;
            }
            wait = quiet >= quiet_ms ? 5 : quiet_ms - static_cast<int>(quiet);
        }
        pollfd p = {s.fd, POLLIN, 0};
        int r = poll(&p, 1, std::max(wait, 1));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) continue;
        ssize_t n = read(s.fd, buf, sizeof buf);
        if (n > 0) {
            last = Clock::now();
            f.raw.append(buf, static_cast<size_t>(n));
            if (!seen) seen = visible_text(f.raw).find(marker) != std::string::npos;
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            continue;
        } else {
            s.ended = true;
            f.ok = seen && !f.raw.empty();
            break;
        }
    }
    f.bytes = f.raw.size();
    f.ms = ms_between(from, last);
    note_modes(s, f.raw);
    return f;
}

[[noreturn]] void run_child(const std::vector<std::string>& args,
                            const std::vector<std::string>& env, const std::string& dir) {
    for (int sig = 1; sig < NSIG; ++sig) signal(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    std::vector<char*> argv, envp;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    if (chdir(dir.c_str()) != 0) _exit(126);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
}

struct Setting {
    std::string dir;   // the editors' working directory, where the files are
    std::string home;  // an empty HOME
    int rows = kRows, cols = kCols;  // the pty's size
};

// Starts the editor on file and collects its first full screen.
bool start(Session& s, const Editor& e, const Setting& set, const std::string& file, Frame& open) {
    // joe's lock of the file, left by the session killed before.
    unlink((set.dir + "/.#" + file).c_str());
    std::vector<std::string> args = editor_argv(e, file);
    const char* path = std::getenv("PATH");
    std::vector<std::string> env = {"TERM=xterm-256color", "HOME=" + set.home, "LANG=C.UTF-8",
                                    "PATH=" + std::string(path ? path : "/usr/bin:/bin"),
                                    "TOQ=" + set.dir};
    winsize ws = {static_cast<unsigned short>(set.rows), static_cast<unsigned short>(set.cols), 0,
                  0};
    Clock::time_point t0 = Clock::now();
    s = Session{};
    s.pid = forkpty(&s.fd, nullptr, nullptr, &ws);
    if (s.pid < 0) return false;
    if (s.pid == 0) run_child(args, env, set.dir);
    fcntl(s.fd, F_SETFL, fcntl(s.fd, F_GETFL) | O_NONBLOCK);
    open = collect(s, t0, kMarker, kQuietMs, kStartTimeoutMs);
    return open.ok && !s.ended;
}

void stop(Session& s) {
    if (s.pid > 0) {
        kill(s.pid, SIGKILL);
        char buf[4096];
        while (read(s.fd, buf, sizeof buf) > 0) {
        }
        waitpid(s.pid, nullptr, 0);
    }
    if (s.fd >= 0) close(s.fd);
    s = Session{};
}

bool send(Session& s, const std::string& keys) {
    size_t done = 0;
    while (done < keys.size()) {
        ssize_t n = write(s.fd, keys.data() + done, keys.size() - done);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            poll(nullptr, 0, 1);
            continue;
        }
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

Frame press(Session& s, const std::string& keys, int quiet_ms = kQuietMs) {
    Clock::time_point t0 = Clock::now();
    if (!send(s, keys)) return Frame{};
    return collect(s, t0, nullptr, quiet_ms, kKeyTimeoutMs);
}

std::string down(const Session& s) {
    return s.app_cursor ? "\x1bOB" : "\x1b[B";
}
std::string right(const Session& s) {
    return s.app_cursor ? "\x1bOC" : "\x1b[C";
}
const char* const kPgDn = "\x1b[6~";

std::string times(const std::string& key, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += key;
    return out;
}

// ---------------------------------------------------------------------------
// Scenarios

enum Scenario {
    kOpen,
    kMemory,
    kType,
    kOver,
    kDel,
    kBack,
    kMove,
    kDown,
    kPage,
    kHold,
    kOpenBig,
    kBottom,
    kOpenSeq,
    kMemorySeq,
    kOpenLog,
    kMemoryLog,
    kScenarioCount
};
const char* const kScenarioNames[kScenarioCount] = {"open 400 KB, first screen",
                                                    "peak memory, 400 KB (KB)",
                                                    "type 1 char mid-line (ins)",
                                                    "type 1 char mid-line (ovr)",
                                                    "Del mid-line",
                                                    "Backspace mid-line",
                                                    "Down, moves the cursor",
                                                    "Down, scrolls one row",
                                                    "PgDn",
                                                    "200 x PgDn at once, 5 MB",
                                                    "open 5 MB, first screen",
                                                    "Goto Bottom, 5 MB",
                                                    "open seq 1 1000000",
                                                    "peak memory, seq (KB)",
                                                    "open 50 MB log, 647486 lines",
                                                    "peak memory, 50 MB log (KB)"};

bool is_memory(int sc) {
    return sc == kMemory || sc == kMemorySeq || sc == kMemoryLog;
}

struct Samples {
    std::vector<double> bytes, ms;
    std::string why;  // set when the scenario failed
};

// With TOQ_PEERS_DUMP=DIR each frame's bytes are also kept as
// DIR/EDITOR-SCENARIO-N.raw, to see what an editor sent.
void dump(const Frame& f, EditorId e, int scenario, size_t n) {
    const char* dir = std::getenv("TOQ_PEERS_DUMP");
    if (!dir || !*dir) return;
    char name[64];
    std::snprintf(name, sizeof name, "/%s-%d-%zu.raw", kEditorNames[e], scenario, n);
    write_file(dir + std::string(name), f.raw);
}

void add(Samples out[], Scenario sc, EditorId e, const Frame& f) {
    dump(f, e, sc, out[sc].bytes.size());
    out[sc].bytes.push_back(static_cast<double>(f.bytes));
    out[sc].ms.push_back(f.ms);
}

// The process's peak resident memory in KB (VmHWM), 0 when unknown.
double peak_kb(pid_t pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/status", static_cast<int>(pid));
    FILE* f = std::fopen(path, "r");
    if (!f) return 0;
    char line[256];
    double kb = 0;
    while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, "VmHWM:", 6) == 0) kb = std::atof(line + 6);
    }
    std::fclose(f);
    return kb;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

// TOQ's status line says "Overwrite" in overwrite mode (its command line
// always names Insert). With "insert type" at "push" (as it ships) Ins
// toggles the mode and Alt-I drops down an insert; with "drop down" the two
// keys trade places.
bool toq_mode(Session& s, const Frame& open, bool insert, std::string& why) {
    bool overwrite = visible_text(open.raw).find("Overwrite") != std::string::npos;
    if (overwrite != insert) return true;
    bool push = setup_defaults().insert_type == 0;
    Frame f = press(s, push ? "\x1b[2~" : "\x1bi");
    const char* want = insert ? "Insert" : "Overwrite";
    if (visible_text(f.raw).find(want) == std::string::npos) {
        why = std::string(push ? "Ins" : "Alt-I") + " did not show \"" + want + "\"";
        return false;
    }
    return true;
}

// Starts on the 400 KB file (adding its first screen and peak memory), goes
// 30 columns into line 1 and presses `key` nine times, after `mode`.
void scenario_line(const Editor& e, const Setting& set, Samples out[], Scenario sc,
                   const char* mode, const char* key) {
    if (!mode || !key) {
        out[sc].why = "has no such mode";
        return;
    }
    Session s;
    Frame open;
    if (!start(s, e, set, "text400.txt", open)) {
        out[sc].why = "did not show the file";
        stop(s);
        return;
    }
    add(out, kOpen, e.id, open);
    out[kMemory].bytes.push_back(peak_kb(s.pid));
    out[kMemory].ms.push_back(0);
    press(s, times(right(s), 30));
    bool ready = true;
    if (e.id == kToq && (sc == kType || sc == kOver)) {
        ready = toq_mode(s, open, sc == kType, out[sc].why);
    } else if (*mode) {
        press(s, mode);
    }
    if (ready) {
        for (int i = 0; i < kRepeats; ++i) add(out, sc, e.id, press(s, key));
    }
    stop(s);
}

// Starts on the 400 KB file; `before` first, then nine Downs.
void scenario_down(const Editor& e, const Setting& set, Samples out[], Scenario sc, int before) {
    Session s;
    Frame open;
    if (!start(s, e, set, "text400.txt", open)) {
        out[sc].why = "did not show the file";
        stop(s);
        return;
    }
    add(out, kOpen, e.id, open);
    if (before > 0) press(s, times(down(s), before));
    for (int i = 0; i < kRepeats; ++i) add(out, sc, e.id, press(s, down(s)));
    stop(s);
}

void scenario_page(const Editor& e, const Setting& set, Samples out[]) {
    Session s;
    Frame open;
    if (!start(s, e, set, "text400.txt", open)) {
        out[kPage].why = "did not show the file";
        stop(s);
        return;
    }
    add(out, kOpen, e.id, open);
    for (int i = 0; i < kRepeats; ++i) add(out, kPage, e.id, press(s, kPgDn));
    stop(s);
}

// Opens the 5 MB file, then either holds PgDn or goes to its bottom.
void scenario_big(const Editor& e, const Setting& set, Samples out[], Scenario sc) {
    Session s;
    Frame open;
    if (!start(s, e, set, "text5m.txt", open)) {
        out[kOpenBig].why = out[sc].why = "did not show the file";
        stop(s);
        return;
    }
    add(out, kOpenBig, e.id, open);
    if (sc == kHold) {
        add(out, kHold, e.id, press(s, times(kPgDn, kHeldPresses), kHoldQuietMs));
    } else {
        add(out, kBottom, e.id, press(s, kKeys[e.id].bottom));
    }
    stop(s);
}

// Opens a file to its first screen, with the peak memory there.
void scenario_open(const Editor& e, const Setting& set, Samples out[], const char* file,
                   Scenario sc, Scenario memory) {
    Session s;
    Frame open;
    if (!start(s, e, set, file, open)) {
        out[sc].why = out[memory].why = "did not show the file";
        stop(s);
        return;
    }
    add(out, sc, e.id, open);
    out[memory].bytes.push_back(peak_kb(s.pid));
    out[memory].ms.push_back(0);
    stop(s);
}

void measure(const Editor& e, const Setting& set, Samples out[]) {
    const EditorKeys& k = kKeys[e.id];
    scenario_line(e, set, out, kType, k.insert_mode, "x");
    scenario_line(e, set, out, kOver, k.overwrite_mode, "x");
    scenario_line(e, set, out, kDel, "", k.del);
    scenario_line(e, set, out, kBack, "", k.backspace);
    scenario_down(e, set, out, kMove, 0);
    // Past the bottom row first, so that each Down after this scrolls.
    scenario_down(e, set, out, kDown, set.rows + 5);
    scenario_page(e, set, out);
    for (int i = 0; i < kHeldRuns; ++i) scenario_big(e, set, out, kHold);
    for (int i = 0; i < kHeldRuns; ++i) scenario_big(e, set, out, kBottom);
    for (int i = 0; i < kHeldRuns; ++i) {
        scenario_open(e, set, out, "seq.txt", kOpenSeq, kMemorySeq);
        scenario_open(e, set, out, "log50m.txt", kOpenLog, kMemoryLog);
    }
}

// On the larger ptys: the first screen, a typed character, a one-row
// scroll and PgDn.
void measure_large(const Editor& e, const Setting& set, Samples out[]) {
    scenario_line(e, set, out, kType, kKeys[e.id].insert_mode, "x");
    scenario_down(e, set, out, kDown, set.rows + 5);
    scenario_page(e, set, out);
}

// Whether `toq FILE` opens the file in its edit window yet.
bool toq_edits(Editor& toq, const Setting& set) {
    if (toq.path.empty() || access(toq.path.c_str(), X_OK) != 0) {
        toq.why = "toq not found beside bench_peers (give its path as the argument)";
        return false;
    }
    Session s;
    Frame open;
    bool ok = start(s, toq, set, "text400.txt", open);
    stop(s);
    if (!ok) {
        std::string said = visible_text(open.raw).substr(0, 60);
        while (!said.empty() && (said.back() & 0xC0) == 0x80) said.pop_back();  // whole characters
        if (!said.empty() && (said.back() & 0x80)) said.pop_back();
        toq.why =
            "toq FILE does not show the file yet" + (said.empty() ? "" : "; it wrote: " + said);
    }
    return ok;
}

// ---------------------------------------------------------------------------
// Report

struct Figure {
    bool have = false;
    double value = 0;
};

// One table of bytes (or KB) and one of times: a column per editor and the
// best peer's figure with its name.
void print_tables(const Editor eds[], Samples all[][kScenarioCount]) {
    for (int table = 0; table < 2; ++table) {
        bool bytes = table == 0;
        std::printf("\n%-28s", bytes ? "bytes (memory: KB)" : "ms");
        for (int e = 0; e < kEditorCount; ++e) std::printf(" %8s", kEditorNames[e]);
        std::printf("   %s\n", "best peer");
        for (int sc = 0; sc < kScenarioCount; ++sc) {
            if (!bytes && is_memory(sc)) continue;
            Figure f[kEditorCount];
            std::printf("%-28s", kScenarioNames[sc]);
            int best = -1;
            for (int e = 0; e < kEditorCount; ++e) {
                const Samples& smp = all[e][sc];
                if (eds[e].path.empty() || !eds[e].why.empty() || smp.bytes.empty()) {
                    std::printf(" %8s", "-");
                    continue;
                }
                f[e] = Figure{true, median(bytes ? smp.bytes : smp.ms)};
                std::printf(bytes ? " %8.0f" : " %8.1f", f[e].value);
                if (e != kToq && (best < 0 || f[e].value < f[best].value)) best = e;
            }
            if (best >= 0) {
                std::printf(bytes ? "   %s %.0f" : "   %s %.1f", kEditorNames[best], f[best].value);
                if (f[kToq].have)
                    std::printf(f[kToq].value <= f[best].value ? "  (toq at or below)" : "");
            }
            std::printf("\n");
        }
    }
    for (int e = 0; e < kEditorCount; ++e) {
        if (!eds[e].why.empty())
            std::printf("%s: not measured: %s\n", kEditorNames[e], eds[e].why.c_str());
        for (int sc = 0; sc < kScenarioCount; ++sc) {
            if (eds[e].why.empty() && !all[e][sc].why.empty())
                std::printf("%s, %s: %s\n", kEditorNames[e], kScenarioNames[sc],
                            all[e][sc].why.c_str());
        }
    }
}

// One table for the larger sizes: bytes and ms of toq and nano side by side.
constexpr Scenario kLargeScenarios[] = {kOpen, kType, kDown, kPage};
constexpr int kLargeSizes[][2] = {{40, 120}, {60, 200}};
constexpr int kLargeSizeCount = 2;
constexpr EditorId kLargeEditors[] = {kToq, kNano};

void print_large(const Editor eds[], Samples all[][2][kScenarioCount]) {
    for (int table = 0; table < 2; ++table) {
        bool bytes = table == 0;
        std::printf("\n%-28s", bytes ? "bytes" : "ms");
        for (const auto& z : kLargeSizes) {
            for (EditorId e : kLargeEditors) {
                char head[32];
                std::snprintf(head, sizeof head, "%s %dx%d", kEditorNames[e], z[1], z[0]);
                std::printf(" %12s", head);
            }
        }
        std::printf("\n");
        for (Scenario sc : kLargeScenarios) {
            std::printf("%-28s", kScenarioNames[sc]);
            for (int size = 0; size < kLargeSizeCount; ++size) {
                for (int k = 0; k < 2; ++k) {
                    const Samples& smp = all[size][k][sc];
                    if (!eds[kLargeEditors[k]].why.empty() || smp.bytes.empty()) {
                        std::printf(" %12s", "-");
                        continue;
                    }
                    std::printf(bytes ? " %12.0f" : " %12.1f", median(bytes ? smp.bytes : smp.ms));
                }
            }
            std::printf("\n");
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    signal(SIGPIPE, SIG_IGN);
    char tmpl[] = "/tmp/toq-peers-XXXXXX";
    if (!mkdtemp(tmpl)) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string home = std::string(tmpl) + "/home";
    mkdir(home.c_str(), 0700);
    Editor found[kEditorCount];
    for (int e = 0; e < kEditorCount; ++e) found[e] = Editor{static_cast<EditorId>(e), "", ""};
    found[kToq].path = argc > 1 ? argv[1] : toq_beside_us();
    find_peers(found);

    std::printf("peers: %dx%d pty, TERM=xterm-256color, no replies to terminal queries\n", kCols,
                kRows);
    std::printf(
        "bytes the editor writes from the key until %d ms of quiet (%d ms after the held keys),\n",
        kQuietMs, kHoldQuietMs);
    std::printf(
        "ms from the key to its last byte; medians of %d presses (open 400 KB and peak memory:\n",
        kRepeats);
    std::printf("of every start on it; the 5 MB, seq and 50 MB rows: of %d starts)\n", kHeldRuns);

    // The same files three times: with CR LF line ends, with LF ones, and
    // with LF ones and a few UTF-8 characters in each line.
    struct Ends {
        const char* name;
        const char* dir;
        const char* bytes;
        bool utf8;
    };
    // "crlf", "lf" or "utf8": that table alone.
    const char* only_ends = std::getenv("TOQ_PEERS_ENDS");
    for (const Ends& ends : {Ends{"CR LF", "/crlf", "\r\n", false}, Ends{"LF", "/lf", "\n", false},
                             Ends{"UTF-8, LF", "/utf8", "\n", true}}) {
        if (only_ends && *only_ends && std::strcmp(only_ends, ends.dir + 1) != 0) continue;
        Setting set{std::string(tmpl) + ends.dir, home};
        mkdir(set.dir.c_str(), 0700);
        std::string small = make_text(1, 30, 78, 1u << 30, 400 * 1024, ends.bytes, ends.utf8);
        std::string big = make_text(2, 75, 79, 64000, ~size_t{0}, ends.bytes, ends.utf8);
        // The numbers seq 1 1000000 prints (the marker for line 20), and a
        // log of 50 MB in 647,486 lines.
        std::string seq;
        for (int n = 1; n <= 1000000; ++n) {
            seq += n == 20 ? std::string(kMarker) : std::to_string(n);
            seq += ends.bytes;
        }
        if (!write_file(set.dir + "/text400.txt", small) ||
            !write_file(set.dir + "/text5m.txt", big) || !write_file(set.dir + "/seq.txt", seq) ||
            !write_file(set.dir + "/log50m.txt",
                        make_text(3, 70, 79, 647486, ~size_t{0}, ends.bytes, ends.utf8)) ||
            !write_settings(set.dir)) {
            std::perror("writing the test files");
            return 1;
        }
        Editor eds[kEditorCount];
        std::copy(found, found + kEditorCount, eds);
        if (eds[kToq].why.empty()) toq_edits(eds[kToq], set);
        std::printf("\n%s line ends: files of %zu bytes (400 KB) and %zu bytes in 64000 lines\n",
                    ends.name, small.size(), big.size());
        static Samples all[kEditorCount][kScenarioCount];
        for (auto& row : all)
            for (Samples& smp : row) smp = Samples{};
        for (int e = 0; e < kEditorCount; ++e) {
            if (!eds[e].why.empty() || eds[e].path.empty()) continue;
            std::printf("measuring %s\n", kEditorNames[e]);
            std::fflush(stdout);
            measure(eds[e], set, all[e]);
        }
        print_tables(eds, all);
        if (std::strcmp(ends.dir, "/lf") != 0) continue;
        // The larger ptys, on the LF files only.
        static Samples large[kLargeSizeCount][2][kScenarioCount];
        for (int size = 0; size < kLargeSizeCount; ++size) {
            Setting big = set;
            big.rows = kLargeSizes[size][0];
            big.cols = kLargeSizes[size][1];
            for (int k = 0; k < 2; ++k) {
                for (Samples& smp : large[size][k]) smp = Samples{};
                const Editor& e = eds[kLargeEditors[k]];
                if (!e.why.empty() || e.path.empty()) continue;
                std::printf("measuring %s at %dx%d\n", kEditorNames[e.id], big.cols, big.rows);
                std::fflush(stdout);
                measure_large(e, big, large[size][k]);
            }
        }
        std::printf("\nLF line ends, larger ptys, toq beside nano:");
        print_large(eds, large);
    }

    std::error_code ec;
    std::filesystem::remove_all(tmpl, ec);
    return 0;
}
