// Load and save of a 400 KB file that fits in the 640 KB block and of a 5 MB
// file of 64,000 lines that does not, each timed against cat of the same
// file, with the bytes read, written and moved per load and save.
//   bench_store_load [RUNS]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/memory.h"
#include "platform/report.h"
#include "store/load.h"
#include "store/save.h"
#include "store/store.h"
#include "store/swap.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// Returns the text it wrote, so that run_case can compare the saved file with it without reading
// the source again. Lines are padded to bytes / lines with CR LF counted: 400 * 1024 bytes in 6400
// lines gives 64 each.
std::string make_file(const std::string& path, size_t bytes, size_t lines) {
    std::string t;
    t.reserve(bytes + 100);
    size_t per_line = bytes / lines;
    for (size_t i = 0; i < lines; ++i) {
        std::string l = "line " + std::to_string(i) + ":";
        while (l.size() + 2 < per_line) l += static_cast<char>('a' + (l.size() * 7 + i) % 26);
        t += l + "\r\n";
    }
    std::ofstream(path, std::ios::binary).write(t.data(), static_cast<std::streamsize>(t.size()));
    return t;
}

// The time covers starting a shell and cat as well as the copy. The path stands in single quotes,
// so it must not hold one itself. A failure gives -1, which is below any real time and so shows up
// as the best.
double time_cat(const std::string& path) {
    std::string cmd = "cat '" + path + "' > /dev/null";
    auto t0 = Clock::now();
    if (std::system(cmd.c_str()) != 0) return -1;
    return ms_since(t0);
}

struct Figures {
    double ms = 0;
    StoreStats stats;
};

// Only load_file is inside the timing; the resets and setup_store come before the clock starts.
// The counters are returned without subtracting anything, so they run from where the new store
// began.
Figures load_once(const std::string& dir, const std::string& name) {
    reset_files();
    reset_report();
    reset_store();
    std::snprintf(store_state().settings.swap_path, kPathMax, "%s", dir.c_str());
    setup_store();
    FileSlot& slot = store_state().slots[0];
    std::snprintf(slot.path, kPathMax, "%s", dir.c_str());
    std::snprintf(slot.name, kNameMax, "%s", name.c_str());
    View view;
    Figures f;
    auto t0 = Clock::now();
    // A failed load is reported but still yields a time and counters, so the message on stderr is
    // what marks that run's figures as void.
    if (!load_file(&view)) std::fprintf(stderr, "load failed\n");
    f.ms = ms_since(t0);
    f.stats = store_state().stats;
    return f;
}

// Saves the text that load_once left in the store, so it must follow a load. The counters still
// hold the load's traffic at this point, hence the copy taken before the save.
Figures save_once(const std::string& dir, const std::string& name) {
    StoreStats before = store_state().stats;
    Figures f;
    auto t0 = Clock::now();
    if (!write_text(dir.c_str(), name.c_str())) std::fprintf(stderr, "save failed\n");
    f.ms = ms_since(t0);
    // The five counters subtracted below become figures for this save alone; other fields, such as
    // move_pieces, keep their running totals.
    f.stats = store_state().stats;
    f.stats.file_written_bytes -= before.file_written_bytes;
    f.stats.swap_read_bytes -= before.swap_read_bytes;
    f.stats.swap_written_bytes -= before.swap_written_bytes;
    f.stats.moved_bytes -= before.moved_bytes;
    f.stats.file_read_bytes -= before.file_read_bytes;
    return f;
}

void run_case(const std::string& dir, const char* what, size_t bytes, size_t lines, int runs) {
    std::string name = std::string(what) + ".txt";
    std::string text = make_file(dir + name, bytes, lines);
    std::vector<double> load_ms, save_ms, cat_ms, cat_out_ms;
    // These are overwritten on each run, so the byte counts printed come from the last run while
    // the times are the best of all runs.
    Figures load{}, save{};
    for (int r = 0; r < runs; ++r) {
        // The order matters from here: the save writes what the load left in the store, the second
        // cat needs the saved file, and the swap file is closed before the next load resets the
        // store.
        cat_ms.push_back(time_cat(dir + name));
        load = load_once(dir, name);
        load_ms.push_back(load.ms);
        save = save_once(dir, "saved.out");
        save_ms.push_back(save.ms);
        cat_out_ms.push_back(time_cat(dir + "saved.out"));
        close_swap_file();
    }
    std::ifstream in(dir + "saved.out", std::ios::binary);
    std::string back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The saved file counts as equal when it is the source followed by one 0x1a byte, so a source
    // of 409,600 bytes must come back as 409,601.
    bool same = back == text + "\x1a";
    // Works on a copy of the times and needs at least one, so `runs` has to be 1 or more.
    auto best = [](std::vector<double> v) { return *std::min_element(v.begin(), v.end()); };
    std::printf("%s: %zu bytes, %zu lines, block %u KB\n", what, text.size(), lines,
                store_state().paragraphs / 64);
    std::printf(
        "  load  %8.2f ms   file read %9llu   swap written %9llu   swap read %llu   moved %llu\n",
        best(load_ms), static_cast<unsigned long long>(load.stats.file_read_bytes),
        static_cast<unsigned long long>(load.stats.swap_written_bytes),
        static_cast<unsigned long long>(load.stats.swap_read_bytes),
        static_cast<unsigned long long>(load.stats.moved_bytes));
    std::printf("  save  %8.2f ms   file written %9llu   swap read %9llu   moved %llu   %s\n",
                best(save_ms), static_cast<unsigned long long>(save.stats.file_written_bytes),
                static_cast<unsigned long long>(save.stats.swap_read_bytes),
                static_cast<unsigned long long>(save.stats.moved_bytes),
                same ? "bytes equal" : "BYTES DIFFER");
    std::printf("  cat   %8.2f ms (the file), %.2f ms (the saved file), best of %d runs\n",
                best(cat_ms), best(cat_out_ms), runs);
}

}  // namespace

int main(int argc, char** argv) {
    int runs = argc > 1 ? std::atoi(argv[1]) : 5;
    char tmpl[] = "/tmp/toq_bench_XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    std::string dir = std::string(tmpl) + "/";
    run_case(dir, "fits_400k", 400 * 1024, 6400, runs);
    run_case(dir, "big_5m", 5000 * 1024, 64000, runs);
    std::error_code ec;
    std::filesystem::remove_all(tmpl, ec);
    return 0;
}
