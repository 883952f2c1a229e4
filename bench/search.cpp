// Locate, Replace and Paragraph on large files: a Global No query Replace
// and save of a 5 MB file by the real toq, vim and nano on ptys, timed from
// the first key to the file on disk; where toq's time goes, in process; a
// Locate that finds nothing beside grep -c; a Paragraph reflow of 400 KB.
#include "commands/search.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/loop.h"
#include "app/startup.h"
#include "common/bench_util.h"
#include "editor/editor.h"
#include "platform/keyboard.h"
#include "platform/memory.h"
#include "settings/setup_values.h"
#include "store/store.h"
#include "store/swap.h"
#include "ui/keycodes.h"

namespace {

using bench::Lcg;
using bench::minus;
using bench::on_path;
using bench::sleeping;
using bench::toq_beside_us;
using bench::write_file;

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// ---- test files ---------------------------------------------------------

// Words without "the" in them, so that the occurrences are exactly those put in.
const char* const kWords[] = {"line", "of",     "words", "for",   "paging", "a",      "text",
                              "that", "keeps",  "each",  "row",   "short",  "enough", "to",
                              "fit",  "screen", "and",   "never", "wraps",  "so",     "every"};
constexpr unsigned kWordCount = sizeof kWords / sizeof kWords[0];

// lines lines of about width bytes, CR LF ended, with `the` occurrences of "the".
std::string make_text(int lines, size_t width, int the) {
    // The seed is fixed, so the same arguments give the same text on each run and timings can be
    // compared.
    Lcg r{17};
    std::string t;
    int placed = 0;
    for (int i = 0; i < lines; ++i) {
        std::string line;
        // Spread the occurrences evenly over the lines.
        const int want = static_cast<int>(static_cast<long>(the) * (i + 1) / lines) - placed;
        // The quota is cumulative: with 9000 in 64000 lines, i = 6 gives 63000 / 64000 = 0 and i =
        // 7 gives 72000 / 64000 = 1, so the eighth line gets the first one. At the last line the
        // quotient is exactly the requested total, so rounding loses none.
        for (int k = 0; k < want; ++k) line += "the ";
        placed += want;
        // width is a lower bound. The longest words have six letters and a space follows each, so
        // a line filled here can end up to six bytes over it, before the CR LF.
        while (line.size() < width) {
            line += kWords[r.next() % kWordCount];
            line += ' ';
        }
        t += line;
        t += "\r\n";
    }
    return t;
}

// A file that cannot be opened reads as empty. run_peer then counts no replacements in it and
// reports the saved file as wrong.
std::string read_file(const std::string& path) {
    std::string out;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return out;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    std::fclose(f);
    return out;
}

// The comparison is case-sensitive, which lets run_peer tell replaced words from those left over.
// The search resumes one byte after each hit, so overlapping matches count separately.
size_t count_of(const std::string& s, const std::string& what) {
    size_t n = 0;
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
    return n;
}

bool write_settings(const std::string& dir) {
    // Starting from the defaults keeps the settings of whoever runs the benchmark out of the
    // result.
    SetupValues v = setup_defaults();
    v.make_bak = 0;
    return bench::write_settings(dir, v);
}

// ---- editors on ptys ----------------------------------------------------

struct Pty {
    // -1 in both fields means no process and no descriptor; stop() puts a Pty back into this
    // state.
    pid_t pid = -1;
    int fd = -1;
};

// Throws the editor's output away. It has to be read, since an editor facing a full pty buffer
// would block in its own write. The loop ends only because start() made the descriptor
// non-blocking: with nothing left, read returns -1 instead of waiting.
void drain(const Pty& p) {
    char buf[65536];
    while (read(p.fd, buf, sizeof buf) > 0) {
    }
}

// Reads until the editor has written nothing for quiet_ms and sleeps.
void settle(const Pty& p, int quiet_ms, int timeout_ms) {
    const auto t0 = Clock::now();
    auto last = Clock::now();
    while (ms_since(t0) < timeout_ms) {
        pollfd pf{p.fd, POLLIN, 0};
        if (poll(&pf, 1, 5) > 0) {
            drain(p);
            last = Clock::now();
        } else if (ms_since(last) >= quiet_ms && sleeping(p.pid)) {
            return;
        }
    }
}

// Runs args[0] on a new 25 x 80 terminal with dir as its working directory. execve does not search
// PATH, so args[0] must be a full path, while the file to edit can be a bare name.
Pty start(const std::vector<std::string>& args, const std::string& dir) {
    winsize ws = {25, 80, 0, 0};
    Pty p;
    p.pid = forkpty(&p.fd, nullptr, nullptr, &ws);
    if (p.pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(127);
        const char* path = std::getenv("PATH");
        // The environment is built from scratch, with HOME and TOQ pointing to the scratch
        // directory, so personal configuration does not affect the timing.
        std::vector<std::string> env = {"TERM=xterm-256color", "HOME=" + dir, "LANG=C.UTF-8",
                                        "PATH=" + std::string(path ? path : "/usr/bin:/bin"),
                                        "TOQ=" + dir};
        // These arrays only borrow the characters of args and env, so both must stay unchanged
        // until execve.
        std::vector<char*> argv, envp;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        execve(argv[0], argv.data(), envp.data());
        // _exit skips the stdio flush; with exit, output the parent had buffered before the fork
        // could be printed twice.
        _exit(127);
    }
    // drain() depends on this flag and would hang without it.
    if (p.fd >= 0) fcntl(p.fd, F_SETFL, fcntl(p.fd, F_GETFL) | O_NONBLOCK);
    return p;
}

void stop(Pty& p) {
    if (p.pid > 0) {
        // The guard on pid matters: kill with -1 would signal every process the user may signal.
        // SIGKILL also spares any dialogue about unsaved text, and waitpid then reaps the child so
        // that no zombies pile up over the runs.
        kill(p.pid, SIGKILL);
        drain(p);
        waitpid(p.pid, nullptr, 0);
    }
    if (p.fd >= 0) close(p.fd);
    p = Pty{};
}

// Both time and size are compared, because replacing "the" by "THE" leaves the size as it was and
// only the modification time shows the save.
struct Stamp {
    timespec mtime{};
    off_t size = -1;
    bool operator==(const Stamp& o) const {
        return mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec && size == o.size;
    }
};

Stamp stamp(const std::string& path) {
    struct stat st {};
    Stamp s;
    if (stat(path.c_str(), &st) == 0) {
        s.mtime = st.st_mtim;
        s.size = st.st_size;
    }
    return s;
}

// Sends the keys; the time until the file on disk has changed, holds the
// expected occurrences and the editor is idle again. -1 on a timeout.
double replace_and_save(const Pty& p, const std::string& keys, const std::string& file,
                        size_t expect_size) {
    // The stamp has to be taken before the keys go out, or a fast save could already be part of it
    // and would never show as a change.
    const Stamp before = stamp(file);
    const auto t0 = Clock::now();
    // All keys go in a single write, and a partial one counts as a failure because the editor
    // would get half a command.
    if (write(p.fd, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) return -1;
    double done = -1;
    while (ms_since(t0) < 30000) {
        pollfd pf{p.fd, POLLIN, 0};
        // A zero timeout keeps this loop spinning, so the poll adds no wait to the measured time.
        if (poll(&pf, 1, 0) > 0) drain(p);
        const Stamp now = stamp(file);
        if (!(now == before) && static_cast<size_t>(now.size) >= expect_size) {
            // Only the first sight of the full-size file sets the time, so waiting for the editor
            // to go idle is not counted. If the file is later seen shorter, as when it is
            // truncated and written again, the branch below drops that time and a new one is
            // taken.
            if (done < 0) done = ms_since(t0);
            if (sleeping(p.pid)) break;
        } else {
            done = -1;
        }
    }
    return done;
}

// One editor to measure: the command line that starts it and the raw bytes that make it replace
// and save.
struct Peer {
    const char* name;
    std::vector<std::string> args;  // the file is appended
    std::string keys;
};

void run_peer(const Peer& e, const std::string& dir, const std::string& original,
              const std::string& name) {
    const std::string file = dir + "/" + name;
    double best = -1;
    bool right = true;
    for (int run = 0; run < 3; ++run) {
        // Each run needs the original again, since the one before has saved its replacements over
        // it.
        write_file(file, original);
        std::vector<std::string> args = e.args;
        args.push_back(name);
        Pty p = start(args, dir);
        // Start-up and loading are over before the first key is sent, so they stay out of the
        // time.
        settle(p, 300, 20000);
        const double ms = replace_and_save(p, e.keys, file, original.size());
        stop(p);
        const std::string saved = read_file(file);
        // A fast time counts for little if the work was not done: there must be as many "THE" on
        // disk as there were "the", and no "the" left. One bad run marks the whole row.
        right = right && count_of(saved, "THE") == count_of(original, "the") &&
                count_of(saved, "the") == 0;
        // Runs that timed out are passed over; if all three did, -1.0 is printed.
        if (ms >= 0 && (best < 0 || ms < best)) best = ms;
    }
    std::printf("  %-6s %9.1f ms%s\n", e.name, best, right ? "" : "   (the saved file is wrong)");
}

// ---- toq in process -----------------------------------------------------

std::vector<uint16_t> keys_of(const std::vector<uint8_t>& codes) {
    std::vector<uint16_t> words;
    for (uint8_t c : codes) words.push_back(key_word_of(c));
    return words;
}

std::vector<uint8_t> codes(const char* text) {
    return std::vector<uint8_t>(text, text + std::strlen(text));
}

// Lets the calls in main write a key sequence as a sum of special keys and typed text. The first
// operand is taken by value, so the caller's vector is not changed.
std::vector<uint8_t> operator+(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The editing loop on the headless screen with these keys (then Quit,
// Abandon); its time.
double edit_headless(const std::string& dir, const char* name, const std::vector<uint8_t>& keys) {
    // The previous run's swap file is closed first, so each run starts with its own.
    close_swap_file();
    if (!start_editor(nullptr)) {
        std::fprintf(stderr, "start-up failed\n");
        std::exit(1);
    }
    FileSlot& slot = store_state().slots[store_state().current_slot];
    std::snprintf(slot.path, sizeof slot.path, "%s/", dir.c_str());
    std::snprintf(slot.name, sizeof slot.name, "%s", name);
    // Cleared after start-up, so the counters cover only what the editing loop does.
    store_state().stats = StoreStats{};
    // The closing Quit and Abandon make the loop return, and edits not written by the keys
    // themselves never reach the disk. With no keys at all, what remains is the cost of load and
    // paint.
    keyboard_use_script(keys_of(keys + std::vector<uint8_t>{KEY_ALT_Q, 'A'}));
    int16_t exit_flag = 0;
    const auto t0 = Clock::now();
    editing_loop(nullptr, &exit_flag);
    return ms_since(t0);
}

// Best of three, less the same run with no keys before Quit (load, open, paint).
double command_ms(const std::string& dir, const char* name, const std::vector<uint8_t>& keys,
                  StoreStats* stats = nullptr) {
    double base = 1e9, with = 1e9;
    for (int i = 0; i < 3; ++i) {
        // The empty run and the real one alternate, so a slow spell of the machine tends to hit
        // both.
        base = std::min(base, edit_headless(dir, name, {}));
        const StoreStats base_stats = store_state().stats;
        const double t = edit_headless(dir, name, keys);
        if (t < with) {
            with = t;
            // The counters belong to the fastest run, less those of the empty run just before it.
            if (stats) *stats = minus(store_state().stats, base_stats);
        }
    }
    // The two minima may come from different rounds: 40, 42 and 41 ms empty against 95, 90 and 97
    // ms with the keys give 90 - 40 = 50 ms. For a very short command, noise can make this
    // negative.
    return with - base;
}

double process_ms(const std::string& command) {
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
        const auto t0 = Clock::now();
        // system() goes through a shell, whose start is part of the time. The exit status is not
        // looked at, since grep returns 1 when it finds nothing, which is the case measured here.
        if (std::system(command.c_str()) == -1) return -1;
        best = std::min(best, ms_since(t0));
    }
    return best;
}

// toq beside this program; vim, nano and ne where they are installed.
std::vector<Peer> peers_here() {
    std::vector<Peer> peers;
    const std::string toq = toq_beside_us();
    // An editor that is missing gets no entry, so the list can be shorter or even empty.
    if (access(toq.c_str(), X_OK) == 0) {
        // alt-R, the texts, No query and Global, Enter; Quit, Write and continue.
        peers.push_back({"toq",
                         {toq},
                         "\x1br"
                         "the\r"
                         "THE\r"
                         "ng\r"
                         "\x1bq"
                         "w"});
    }
    // The options keep out vimrc, viminfo, the swap file and the X server connection. In the
    // command, % takes all lines, g all matches in a line, and |w saves after the substitution.
    if (!on_path("vim").empty()) {
        peers.push_back({"vim",
                         {on_path("vim"), "-u", "NONE", "-N", "-i", "NONE", "-n", "-X"},
                         ":%s/the/THE/g|w\r"});
    }
    if (!on_path("nano").empty()) {
        // ^\ replace, the texts, All; ^O and Enter to write.
        peers.push_back({"nano",
                         {on_path("nano"), "--ignorercfiles"},
                         "\x1c"
                         "the\r"
                         "THE\r"
                         "a"
                         "\x0f\r"});
    }
    // The control byte stands in a literal of its own because a hex escape takes all hex digits
    // that follow, and the F of Find is one.
    if (!on_path("ne").empty()) {
        // ^K runs a command: Find, ReplaceAll, Save.
        peers.push_back({"ne",
                         {on_path("ne"), "--no-config"},
                         "\x0b"
                         "Find the\r"
                         "\x0b"
                         "ReplaceAll THE\r"
                         "\x0b"
                         "Save\r"});
    }
    return peers;
}

}  // namespace

int main(int argc, char** argv) {
    // One part alone ("peers", "toq", "locate", "paragraph"), for profiling.
    const std::string only = argc > 1 ? argv[1] : "";
    // Without an argument all parts run; with one, only the part of exactly that name.
    auto part = [&](const char* name) { return only.empty() || only == name; };
    StoreStats st;
    namespace fs = std::filesystem;
    // mkdtemp writes the final name into this array, so it cannot be a pointer to a literal.
    char tmpl[] = "/tmp/toq_bench_search_XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    const std::string dir = tmpl;
    write_settings(dir);
    // This is for the in-process runs; start() gives its children a TOQ of their own.
    setenv("TOQ", dir.c_str(), 1);
    if (chdir(dir.c_str()) != 0) return 1;

    const std::string big = make_text(64000, 78, 9000);
    const std::string short_lines = make_text(16000, 22, 0);  // 400 KB
    write_file(dir + "/big.txt", big);
    write_file(dir + "/short.txt", short_lines);
    std::printf("5 MB file: %zu bytes, %d lines, %zu occurrences of \"the\"\n\n", big.size(), 64000,
                count_of(big, "the"));

    if (part("peers")) {
        std::printf(
            "Replace \"the\" by \"THE\" everywhere, then save; first key to the file on disk\n");
        for (const Peer& p : peers_here()) run_peer(p, dir, big, "big.txt");
        if (on_path("ne").empty()) std::printf("  ne     not installed\n");
    }

    if (part("toq")) {
        std::printf("\ntoq in process (headless, best of 3, the load and first paint taken off)\n");
        const double rep = command_ms(dir, "big.txt",
                                      std::vector<uint8_t>{KEY_ALT_R} + codes("the") +
                                          std::vector<uint8_t>{KEY_ENTER} + codes("THE") +
                                          std::vector<uint8_t>{KEY_ENTER, 'n', 'g', KEY_ENTER},
                                      &st);
        std::printf(
            "  Replace, No query, Global         %8.1f ms  (%.1f MB paged in, %.1f MB out, "
            "%.1f MB moved in memory)\n",
            rep, st.swap_read_bytes / 1e6, st.swap_written_bytes / 1e6, st.moved_bytes / 1e6);
        const double rep_save =
            command_ms(dir, "big.txt",
                       std::vector<uint8_t>{KEY_ALT_R} + codes("the") +
                           std::vector<uint8_t>{KEY_ENTER} + codes("THE") +
                           std::vector<uint8_t>{KEY_ENTER, 'n', 'g', KEY_ENTER, KEY_ALT_Q, 'W'});
        std::printf("  the same and Write and continue   %8.1f ms\n", rep_save);
        // The runs above saved "THE" into the file, so the original is put back for the next
        // search for "the".
        write_file(dir + "/big.txt", big);
        // Each replacement is one byte longer here, 9000 bytes over the file, so text has to
        // shift, unlike with the equal-length "THE".
        const double longer = command_ms(dir, "big.txt",
                                         std::vector<uint8_t>{KEY_ALT_R} + codes("the") +
                                             std::vector<uint8_t>{KEY_ENTER} + codes("THEE") +
                                             std::vector<uint8_t>{KEY_ENTER, 'n', 'g', KEY_ENTER},
                                         &st);
        std::printf("  Replace by a longer text \"THEE\"  %8.1f ms  (%.1f MB moved in memory)\n",
                    longer, st.moved_bytes / 1e6);
    }
    if (part("locate")) {
        std::printf("\nLocate of a text not in the 5 MB file (paged)\n");
        // None of the words in the file contains "zqxv", so the search has to go through all the
        // text ahead of it, as grep does below.
        const double loc = command_ms(dir, "big.txt",
                                      std::vector<uint8_t>{KEY_ALT_L} + codes("zqxv") +
                                          std::vector<uint8_t>{KEY_ENTER, KEY_ENTER},
                                      &st);
        std::printf("  toq Locate (in process)  %8.1f ms  (%.1f MB paged in, %.1f MB out)\n", loc,
                    st.swap_read_bytes / 1e6, st.swap_written_bytes / 1e6);
        std::printf("  grep -c (a process)      %8.1f ms\n",
                    process_ms("grep -c zqxv " + dir + "/big.txt >/dev/null"));
        std::printf("  true (a process)         %8.1f ms  (what starting a process costs)\n",
                    process_ms("true"));
    }
    if (part("paragraph")) {
        std::printf("\nParagraph of a 400 KB range of short lines (%zu bytes, 16000 lines)\n",
                    short_lines.size());
        const double para =
            command_ms(dir, "short.txt",
                       std::vector<uint8_t>{KEY_ALT_F, 'P', KEY_ENTER, KEY_ENTER, 'T', 'B'}, &st);
        std::printf("  toq Paragraph 1..65      %8.1f ms  (%.1f MB moved in memory)\n", para,
                    st.moved_bytes / 1e6);
    }
    std::error_code ec;
    // With an error_code a failed removal does not throw, and the results are already printed.
    fs::remove_all(dir, ec);
    return 0;
}
