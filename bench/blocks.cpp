// Copy, Move and Zap of a 1 MB range in a 5 MB file on the full block, and
// Undelete of a full undelete buffer: each from the command key (its range
// keys scripted) to the repainted screen, with the time, the bytes the
// renderer sends to the terminal, the swap traffic and the outcome. The file
// of 64,000 lines cannot take 13,000 more (a text holds at most 65,534), so
// Copy and Move are refused there and shown again on 5 MB in 40,000 lines.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "commands/copy_move.h"
#include "editor/editor.h"
#include "editor/view.h"
#include "platform/keyboard.h"
#include "platform/memory.h"
#include "platform/report.h"
#include "platform/screen.h"
#include "settings/setup_values.h"
#include "store/load.h"
#include "store/store.h"
#include "store/swap.h"
#include "store/textpos.h"
#include "ui/keycodes.h"
#include "ui/video.h"
#include "ui/window.h"

namespace {

using Clock = std::chrono::steady_clock;

// Lines of about `average` letters.
std::string make_text(int lines, size_t average) {
    std::string t;
    for (int i = 0; i < lines; ++i) {
        std::string line = "line " + std::to_string(i) + " ";
        const size_t len = average - 38 + (static_cast<size_t>(i) * 37) % 77;
        while (line.size() < len) line += static_cast<char>('a' + (line.size() * 7 + i) % 26);
        t += line + "\r\n";
    }
    return t;
}

TextPos at_line(uint32_t line) {
    TextPos p = cur_pos(kTop);
    LocalTrack track(&p);
    make_resident(&p);
    while (p.line < line && next_line(&p)) {
    }
    return p;
}

// The cursor to a line, the window repainted around it, the frame sent.
void cursor_to(View& v, int line) {
    cur_pos(kCurrent) = at_line(line);
    make_current_resident();
    repaint_view(v, kSelNormal);
    std::string out;
    render_frame(out);
}

// Marker k (0-based) at the start of a line; a whole position, kept up to
// date by the store from here on.
void marker_at(int k, int line) {
    cur_pos(k) = at_line(line);
    make_current_resident();
}

void script(std::initializer_list<KeyCode> keys) {
    std::vector<uint16_t> words;
    for (KeyCode k : keys) words.push_back(key_word_of(k));
    keyboard_use_script(words);
}

void measure(const char* what, View& v, void (*command)(View&, int)) {
    const StoreStats before = store_state().stats;
    const auto t0 = Clock::now();
    command(v, 1);
    std::string out;
    render_frame(out);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    const StoreStats& after = store_state().stats;
    std::vector<std::string>& errors = report_state().errors;
    const std::string outcome = errors.empty() ? "done" : "refused: " + errors.back();
    errors.clear();
    std::printf(
        "%-34s %9.2f %9zu %12llu %12llu  %s\n", what, ms, out.size(),
        static_cast<unsigned long long>(after.swap_read_bytes - before.swap_read_bytes),
        static_cast<unsigned long long>(after.swap_written_bytes - before.swap_written_bytes),
        outcome.c_str());
}

uint32_t size_of_text() {
    return range_length(cur_pos(kTop), cur_pos(kBottom));
}

// The file loaded into a fresh store and editor, the screen sent once.
bool open_file(const std::string& dir, int lines, size_t average, View& v) {
    {
        std::ofstream f(dir + "big.txt", std::ios::binary);
        const std::string t = make_text(lines, average);
        f.write(t.data(), static_cast<std::streamsize>(t.size()));
    }
    close_swap_file();
    reset_store();
    reset_report();
    reset_editor();
    reset_setup();
    std::snprintf(setup().swap_path, sizeof setup().swap_path, "%s", dir.c_str());
    reset_video();
    video_init();
    screen_set_terminal_size(25, 80);
    reset_windows();
    if (!setup_store()) return false;
    editor().frame = open_window(false, 0, 0, 27, 82, "", "", kClassMainEdit);
    FileSlot& slot = store_state().slots[0];
    std::snprintf(slot.path, sizeof slot.path, "%s", dir.c_str());
    std::snprintf(slot.name, sizeof slot.name, "big.txt");
    if (!load_file(&v)) return false;
    set_view_window(v, open_window(false, 3, 0, 24, 82, "big.txt", "", kClassMainEdit));
    init_view(v);
    std::string out;
    render_frame(out);
    std::printf("\n%u bytes in %d lines, a %u KB block\n", size_of_text(), lines,
                store_state().paragraphs / 64);
    std::printf("%-34s %9s %9s %12s %12s  %s\n", "command", "ms", "terminal", "swap read",
                "swap written", "outcome");
    return true;
}

// Copy, then Move, of markers 1 to 2 (lines first..last) to a later line.
void copy_and_move(View& v, int first, int last, int to) {
    marker_at(0, first);
    marker_at(1, last);
    std::printf("range: %u bytes\n", range_length(cur_pos(0), cur_pos(1)));
    cursor_to(v, to);
    script({'1', '2'});
    measure("Copy 1-2 after the range", v, copy_command);
    marker_at(0, first);
    marker_at(1, last);
    cursor_to(v, to + (last - first) / 2);
    script({'1', '2'});
    measure("Move 1-2 after the range", v, move_command);
}

}  // namespace

int main() {
    char tmpl[] = "/tmp/toq_bench_blocks_XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    const std::string dir = std::string(tmpl) + "/";
    View& v = editor().view;

    if (!open_file(dir, 64000, 80, v)) return 1;
    // Lines 20,000 to 33,000 hold about 1 MB.
    copy_and_move(v, 20000, 33000, 50000);
    marker_at(0, 20000);
    marker_at(1, 33000);
    cursor_to(v, 10000);
    script({'1', '2', 'Y'});
    measure("Zap 1-2 (asked, Y)", v, zap_command);

    // A full buffer: capacity - 4 bytes zapped, then put back.
    marker_at(0, 30000);
    TextPos end = cur_pos(0);
    {
        LocalTrack track(&end);
        advance_by(&end, store_state().undelete_size - 4);
    }
    cur_pos(1) = end;
    cursor_to(v, 30000);
    script({'1', '2'});
    measure("Zap of capacity - 4 bytes", v, zap_command);
    measure("Undelete of a full buffer", v, undelete_command);

    // 5 MB in 40,000 lines: room in the line table for the copy.
    if (!open_file(dir, 40000, 128, v)) return 1;
    copy_and_move(v, 10000, 18000, 30000);

    close_swap_file();
    std::filesystem::remove_all(dir);
    return 0;
}
