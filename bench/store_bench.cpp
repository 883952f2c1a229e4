// The text store's figures on the full 640 KB block, for files with CR LF line
// ends and for files with LF ones: load and save of a file that fits in memory
// and of one that does not (each beside `cat` of the same file), the cursor
// stepped line by line through the big file and back, and one character typed
// at the top of a nearly full text. Bytes come from the store's own counters,
// swap traffic included.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "common/bench_util.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/report.h"
#include "settings/setup_values.h"
#include "store/edit.h"
#include "store/load.h"
#include "store/save.h"
#include "store/store.h"
#include "store/swap.h"
#include "store/textpos.h"

extern char** environ;

namespace {

using bench::minus;

constexpr int kRuns = 5;  // best of, for every timed step

using Clock = std::chrono::steady_clock;

double since(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Lines of 40 to 116 letters ended by `end`, 80 bytes on average.
std::string make_text(uint32_t lines, const std::string& end) {
    std::string t;
    t.reserve(static_cast<size_t>(lines) * 80);
    for (uint32_t i = 0; i < lines; ++i) {
        std::string line = "line " + std::to_string(i) + " ";
        uint32_t len = 40 + (i * 37) % 77;
        while (line.size() < len) line += static_cast<char>('a' + (line.size() * 7 + i) % 26);
        t += line + end;
    }
    return t;
}

void write_bytes(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string read_bytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

double time_cat(const std::string& path) {
    double best = 1e9;
    for (int run = 0; run < kRuns; ++run) {
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
        char cat[] = "cat";
        std::string arg = path;
        char* argv[] = {cat, arg.data(), nullptr};
        pid_t pid = 0;
        auto t0 = Clock::now();
        if (posix_spawnp(&pid, "cat", &fa, nullptr, argv, environ) != 0) return -1;
        int status = 0;
        waitpid(pid, &status, 0);
        double s = since(t0);
        posix_spawn_file_actions_destroy(&fa);
        if (s < best) best = s;
    }
    return best;
}

struct Row {
    const char* what = "";
    double seconds = 1e9;  // the best run so far
    double cat_seconds = -1;
    StoreStats bytes;
};

Row row(const char* what) {
    Row r;
    r.what = what;
    return r;
}

void print_row(const Row& r) {
    const StoreStats& b = r.bytes;
    char cat[16] = "";
    if (r.cat_seconds >= 0) std::snprintf(cat, sizeof cat, "%9.2f", r.cat_seconds * 1e3);
    std::printf("%-28s %9.2f %9s %10llu %10llu %10llu %10llu %11llu\n", r.what, r.seconds * 1e3,
                cat, static_cast<unsigned long long>(b.file_read_bytes),
                static_cast<unsigned long long>(b.file_written_bytes),
                static_cast<unsigned long long>(b.swap_read_bytes),
                static_cast<unsigned long long>(b.swap_written_bytes),
                static_cast<unsigned long long>(b.moved_bytes));
}

int g_errors = 0;
void count_error(const char* text) {
    ++g_errors;
    std::fprintf(stderr, "store: %s\n", text);
}
void no_notice(const char*) {}
void no_notice_close() {}

void fresh_store(const std::string& dir) {
    close_swap_file();
    reset_files();
    reset_store();
    memory_set_limit(kFullBlockParagraphs);
    std::snprintf(::setup().swap_path, sizeof ::setup().swap_path, "%s", dir.c_str());
    if (!setup_store()) {
        std::fprintf(stderr, "setup_store failed\n");
        std::exit(1);
    }
}

// Loads dir + name into a fresh store; the time of the load alone.
double load(const std::string& dir, const char* name, View* view) {
    fresh_store(dir);
    empty_store();
    FileSlot& slot = store_state().slots[0];
    std::snprintf(slot.path, kPathMax, "%s", dir.c_str());
    std::snprintf(slot.name, kNameMax, "%s", name);
    auto t0 = Clock::now();
    int ok = load_file(view);
    double s = since(t0);
    if (!ok) std::fprintf(stderr, "load of %s failed\n", name);
    cur_pos(kCurrent) = cur_pos(kTop);
    cur_pos(kWindowTop) = cur_pos(kTop);
    return s;
}

// Best of kRuns for the load and for a save of the text as loaded.
void load_and_save(const std::string& dir, const char* name, const char* label_load,
                   const char* label_save, bool* same) {
    Row l = row(label_load);
    Row s = row(label_save);
    for (int run = 0; run < kRuns; ++run) {
        View view;
        double t = load(dir, name, &view);
        l.bytes = store_state().stats;  // counted from the fresh store
        if (t < l.seconds) l.seconds = t;
        StoreStats b = store_state().stats;
        auto t0 = Clock::now();
        int ok = write_text(dir.c_str(), "saved.out");
        t = since(t0);
        if (!ok) std::fprintf(stderr, "save of %s failed\n", name);
        s.bytes = minus(store_state().stats, b);
        if (t < s.seconds) s.seconds = t;
    }
    l.cat_seconds = time_cat(dir + name);
    s.cat_seconds = time_cat(dir + "saved.out");
    std::string src = read_bytes(dir + name);
    *same = read_bytes(dir + "saved.out") == src;
    print_row(l);
    print_row(s);
}

// Every row for one kind of line end; true when both saves gave back their
// sources byte for byte.
bool run_set(const std::string& dir, const char* kind, const std::string& end) {
    const std::string small = make_text(5400, end).substr(0, 400 * 1024 - end.size()) + end;
    const std::string big = make_text(64000, end);
    write_bytes(dir + "small.txt", small);
    write_bytes(dir + "big.txt", big);
    std::printf("\n%s line ends: small file %zu bytes, big file %zu bytes in 64,000 lines\n", kind,
                small.size(), big.size());
    std::printf("%-28s %9s %9s %10s %10s %10s %10s %11s\n", "step", "ms", "cat ms", "file read",
                "file wrote", "swap read", "swap wrote", "moved");

    bool small_same = false;
    bool big_same = false;
    load_and_save(dir, "small.txt", "load 400 KB (fits)", "save 400 KB", &small_same);
    load_and_save(dir, "big.txt", "load 5 MB (pages)", "save 5 MB", &big_same);

    // The cursor line by line to the bottom of the big file and back.
    Row down = row("cursor down 64,000 lines");
    Row up = row("cursor up 64,000 lines");
    long lines_down = 0;
    long lines_up = 0;
    for (int run = 0; run < kRuns; ++run) {
        View view;
        load(dir, "big.txt", &view);
        StoreStats b = store_state().stats;
        auto t0 = Clock::now();
        lines_down = 0;
        while (next_line(&cur_pos(kCurrent))) ++lines_down;
        double t = since(t0);
        down.bytes = minus(store_state().stats, b);
        if (t < down.seconds) down.seconds = t;
        b = store_state().stats;
        t0 = Clock::now();
        lines_up = 0;
        while (prev_line(&cur_pos(kCurrent))) ++lines_up;
        t = since(t0);
        up.bytes = minus(store_state().stats, b);
        if (t < up.seconds) up.seconds = t;
    }
    print_row(down);
    print_row(up);

    // Goto Bottom and Goto Top: the far position made resident at once.
    Row bottom = row("to Bottom of 5 MB at once");
    for (int run = 0; run < kRuns; ++run) {
        View view;
        load(dir, "big.txt", &view);
        StoreStats b = store_state().stats;
        auto t0 = Clock::now();
        cur_pos(kCurrent) = cur_pos(kBottom);
        make_current_resident();
        double t = since(t0);
        bottom.bytes = minus(store_state().stats, b);
        if (t < bottom.seconds) bottom.seconds = t;
    }
    print_row(bottom);

    // One character at the top of the 400 KB text, typed and flushed.
    constexpr int kInserts = 200;
    Row ins = row("type 1 char at top of 400 KB");
    for (int run = 0; run < kRuns; ++run) {
        View view;
        load(dir, "small.txt", &view);
        StoreStats b = store_state().stats;
        PendingInsert& pi = store_state().pending;
        auto t0 = Clock::now();
        for (int i = 0; i < kInserts; ++i) {
            cur_pos(kCurrent) = cur_pos(kTop);
            if (!pending_put(&pi, 'x', 1) || !pending_flush(&pi, &cur_pos(kCurrent))) return false;
        }
        double t = since(t0) / kInserts;
        StoreStats d = minus(store_state().stats, b);
        d.moved_bytes /= kInserts;
        d.move_pieces /= kInserts;
        ins.bytes = d;
        if (t < ins.seconds) ins.seconds = t;
    }
    print_row(ins);
    std::printf("lines stepped: %ld down, %ld up; saved files equal their sources: %s, %s\n",
                lines_down, lines_up, small_same ? "yes" : "NO", big_same ? "yes" : "NO");
    return small_same && big_same;
}

}  // namespace

int main() {
    char tmpl[] = "/tmp/toq_bench_XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    const std::string dir = std::string(tmpl) + "/";
    ReportHooks hooks;
    hooks.error_box = count_error;
    hooks.notice_open = no_notice;
    hooks.notice_close = no_notice_close;
    set_report_hooks(hooks);

    std::printf(
        "block 640 KB; a save writes a new file beside the old one, fsyncs it and renames it\n");
    bool crlf = run_set(dir, "CR LF", "\r\n");
    bool lf = run_set(dir, "LF", "\n");
    std::printf(
        "\n(cat includes starting the process; the insertion row is per character; moved = bytes\n"
        " through the block moves, line table included; store messages: %d)\n",
        g_errors);

    close_swap_file();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return crlf && lf && g_errors == 0 ? 0 : 1;
}
