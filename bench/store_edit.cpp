// The cost of paging and of moving text: the cursor stepped line by line from
// the top to the bottom of a 5 MB file and back, and one character inserted
// at the top of a 400 KB text, with the bytes moved and paged.
//   bench_store_edit
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/files.h"
#include "platform/report.h"
#include "store/check.h"
#include "store/edit.h"
#include "store/load.h"
#include "store/store.h"
#include "store/swap.h"
#include "store/textpos.h"

namespace {

using Clock = std::chrono::steady_clock;

// Takes the time from the steady clock, which does not jump when the system time is set, and keeps
// fractions of a millisecond.
double ms_since(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// Each line is padded to bytes / lines, its CR LF included, so 5000 * 1024 bytes in 64,000 lines
// gives lines of 80 bytes: 78 letters and the line end. The division drops any remainder, and a
// prefix longer than the share is not cut, so the size is exact only when the two numbers fit.
// `lines` must not be zero.
void make_file(const std::string& path, size_t bytes, size_t lines) {
    std::string t;
    size_t per_line = bytes / lines;
    for (size_t i = 0; i < lines; ++i) {
        std::string l = "line " + std::to_string(i) + ":";
        while (l.size() + 2 < per_line) l += static_cast<char>('a' + (l.size() * 7 + i) % 26);
        t += l + "\r\n";
    }
    // The unnamed stream closes at the end of this statement, so the bytes are in the file before
    // the load opens it.
    std::ofstream(path, std::ios::binary).write(t.data(), static_cast<std::streamsize>(t.size()));
}

// Puts the file into slot 0 of a store set up anew, with the swap directory named before
// setup_store runs. `dir` must end in a slash, as callers join it to file names directly.
bool load_fresh(const std::string& dir, const std::string& name) {
    reset_files();
    reset_report();
    reset_store();
    std::snprintf(store_state().settings.swap_path, kPathMax, "%s", dir.c_str());
    if (!setup_store()) return false;
    FileSlot& slot = store_state().slots[0];
    std::snprintf(slot.path, kPathMax, "%s", dir.c_str());
    std::snprintf(slot.name, kNameMax, "%s", name.c_str());
    View view;
    if (!load_file(&view)) return false;
    // Both positions go to the top so that the stepping starts from the first line, wherever the
    // load left them.
    cur_pos(kCurrent) = cur_pos(kTop);
    cur_pos(kWindowTop) = cur_pos(kTop);
    return true;
}

// The store's counters are running totals, so the cost of a pass is b minus a, and b must be the
// later copy. With no steps the time per step prints as 0; otherwise 128 ms over 64,000 steps
// gives 2 us.
void print_delta(const char* what, double ms, const StoreStats& a, const StoreStats& b,
                 uint64_t steps) {
    std::printf(
        "  %-28s %9.2f ms  %7.3f us/step  moved %10llu  swap read %10llu  swap written %10llu\n",
        what, ms, steps ? ms * 1000 / static_cast<double>(steps) : 0.0,
        static_cast<unsigned long long>(b.moved_bytes - a.moved_bytes),
        static_cast<unsigned long long>(b.swap_read_bytes - a.swap_read_bytes),
        static_cast<unsigned long long>(b.swap_written_bytes - a.swap_written_bytes));
}

void step_through(const std::string& dir) {
    make_file(dir + "big.txt", 5000 * 1024, 64000);
    if (!load_fresh(dir, "big.txt")) {
        std::printf("load failed\n");
        return;
    }
    // 64 paragraphs of 16 bytes make one KB, so 40,960 paragraphs print as 640.
    std::printf("5 MB file of 64,000 lines, block %u KB, swap buffer %d bytes\n",
                store_state().paragraphs / 64, store_state().swap_buffer_size);
    // A reference, so next_line and prev_line move the store's own cursor and not a copy of it.
    TextPos& cur = cur_pos(kCurrent);
    StoreStats s0 = store_state().stats;
    auto t0 = Clock::now();
    uint64_t n = 0;
    while (next_line(&cur)) {
        cur_pos(kWindowTop) = cur;
        ++n;
    }
    double down = ms_since(t0);
    // One copy of the counters ends the downward pass and begins the upward one. It is taken
    // before printing, and the clock starts again after it.
    StoreStats s1 = store_state().stats;
    print_delta("line down, top to bottom", down, s0, s1, n);
    t0 = Clock::now();
    uint64_t m = 0;
    while (prev_line(&cur)) {
        cur_pos(kWindowTop) = cur;
        ++m;
    }
    double up = ms_since(t0);
    print_delta("line up, bottom to top", up, s1, store_state().stats, m);
    // The check runs after both clocks are read, so its cost is in neither figure; `why` is read
    // only when it fails.
    std::string why;
    std::printf("  %llu lines down, %llu up, store %s\n", static_cast<unsigned long long>(n),
                static_cast<unsigned long long>(m), check_store(&why) ? "consistent" : why.c_str());
    close_swap_file();
}

void insert_at_top(const std::string& dir) {
    make_file(dir + "fits.txt", 400 * 1024, 6400);
    if (!load_fresh(dir, "fits.txt")) {
        std::printf("load failed\n");
        return;
    }
    std::printf("400 KB text in a %u KB block (%u bytes free after it)\n",
                store_state().paragraphs / 64, room_after_current());
    PendingInsert* pi = &store_state().pending;
    const int kTimes = 200;
    StoreStats s0 = store_state().stats;
    auto t0 = Clock::now();
    for (int i = 0; i < kTimes; ++i) {
        // The cursor goes back to the top each time, so every insertion has the whole text behind
        // it. The flush in each turn makes 200 separate insertions, where one flush after the loop
        // would insert the characters together.
        cur_pos(kCurrent) = cur_pos(kTop);
        pending_put(pi, 'x', 1);
        pending_flush(pi, &cur_pos(kCurrent));
    }
    double ms = ms_since(t0);
    print_delta("one character at the top", ms, s0, store_state().stats, kTimes);
    std::printf("  (%d insertions; per insertion %.3f ms, %llu bytes moved)\n", kTimes, ms / kTimes,
                static_cast<unsigned long long>((store_state().stats.moved_bytes - s0.moved_bytes) /
                                                kTimes));
    close_swap_file();
}

}  // namespace

int main() {
    // mkdtemp writes the final name over the X's, so this has to be an array that can be written
    // to.
    char tmpl[] = "/tmp/toq_bench_XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    std::string dir = std::string(tmpl) + "/";
    step_through(dir);
    insert_at_top(dir);
    std::error_code ec;
    std::filesystem::remove_all(tmpl, ec);
    return 0;
}
