// Switching files on the full block: two 2 MB files (each larger than half
// the block, so every switch pages) and ten small ones, each switch through
// the Other command's path with its repaint; time per switch and the bytes
// the terminal gets for it. And the time to open a tenth file.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/startup.h"
#include "editor/editor.h"
#include "editor/other_file.h"
#include "editor/view.h"
#include "platform/report.h"
#include "platform/screen.h"
#include "settings/setup_values.h"
#include "store/edit.h"
#include "store/load.h"
#include "store/store.h"
#include "store/swap.h"
#include "ui/video.h"
#include "ui/window.h"

namespace {

using Clock = std::chrono::steady_clock;

// Adds whole lines until `bytes` is reached, so the text may run over by part of a line.
std::string make_text(size_t bytes, char tag) {
    std::string t;
    for (int i = 0; t.size() < bytes; ++i) {
        // Each file's rows differ from the other's in every column.
        std::string line = std::string(1, tag) + " line " + std::to_string(i) + " ";
        for (size_t c = line.size(); c < 40 + static_cast<size_t>((i + tag) * 37 % 39); ++c)
            line += static_cast<char>('a' + (c * 7 + static_cast<size_t>(i + tag)) % 26);
        t += line + "\r\n";
    }
    return t;
}

void write_bytes(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The editor as start-up leaves it, the first file in its window.
bool open_first(const std::string& dir, const std::string& name) {
    reset_editor();
    if (!start_editor(nullptr)) return false;
    set_report_hooks(ReportHooks{});
    // A fixed size keeps the byte counts independent of the terminal the bench runs in. It is set
    // before the window below takes its measures from the screen.
    screen_set_terminal_size(25, 80);
    empty_store();
    FileSlot& slot = store_state().slots[0];
    std::snprintf(slot.path, sizeof slot.path, "%s", dir.c_str());
    std::snprintf(slot.name, sizeof slot.name, "%s", name.c_str());
    // This is the editor's own view, the same one that measure_switches later hands to
    // switch_to_slot.
    View& v = editor().view;
    if (!load_file(&v)) return false;
    const VideoState& vs = video_state();
    Window* w = open_window(false, 3, 0, vs.screen_rows - 1, vs.screen_cols + 2, name.c_str(), "",
                            kClassMainEdit);
    set_view_window(v, w);
    // The slot copies its window from the view, so this has to come after set_view_window.
    slot.window = static_cast<int16_t>(v.window);
    init_view(v);
    return true;
}

// Builds the next frame in a string and returns its length; the string is dropped, so no
// terminal's speed enters the timing.
size_t frame_bytes() {
    std::string out;
    render_frame(out);
    return out.size();
}

// Switches round the files in order, `rounds` times; prints the figures.
// False when a switch was refused (the figures would mean nothing).
bool measure_switches(const char* label, int files, int rounds) {
    View& v = editor().view;
    frame_bytes();
    size_t bytes = 0;
    int switches = 0;
    const uint64_t swapped =
        store_state().stats.swap_read_bytes + store_state().stats.swap_written_bytes;
    auto t0 = Clock::now();
    for (int r = 0; r < rounds; ++r) {
        for (int k = 0; k < files; ++k) {
            if (k == store_state().current_slot) continue;
            if (!switch_to_slot(v, k)) return false;
            bytes += frame_bytes();
            ++switches;
        }
    }
    const double us =
        std::chrono::duration<double, std::micro>(Clock::now() - t0).count() / switches;
    const uint64_t paged =
        store_state().stats.swap_read_bytes + store_state().stats.swap_written_bytes - swapped;
    std::printf("  %-34s %9.1f us  %6zu bytes to the terminal  %9.0f KB paged\n", label, us,
                bytes / static_cast<size_t>(switches),
                static_cast<double>(paged) / 1024 / switches);
    return true;
}

}  // namespace

int main() {
    char tmpl[] = "/tmp/toq_bench_switch_XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    const std::string dir = std::string(tmpl) + "/";
    if (chdir(tmpl) != 0) return 1;
    setenv("TOQ", tmpl, 1);
    write_bytes(dir + "big0.txt", make_text(2 << 20, 'a'));
    write_bytes(dir + "big1.txt", make_text(2 << 20, 'b'));
    for (int i = 0; i < 10; ++i)
        write_bytes(dir + "small" + std::to_string(i) + ".txt",
                    make_text(8 << 10, static_cast<char>('k' + i)));

    std::printf("switch: the Other command's switch on the full block, 80x25, per switch\n");
    for (int split : {1, 0}) {
        if (!open_first(dir, "big0.txt")) return 1;
        setup().split_screen = static_cast<uint16_t>(split);
        if (!load_into_new_slot(editor().view, dir.c_str(), "big1.txt")) return 1;
        if (!measure_switches(split ? "two 2 MB files, split" : "two 2 MB files, zoom", 2, 20))
            return 1;

        if (!open_first(dir, "small0.txt")) return 1;
        setup().split_screen = static_cast<uint16_t>(split);
        double open_us = 0;
        for (int i = 1; i < 10; ++i) {
            const std::string name = "small" + std::to_string(i) + ".txt";
            auto t0 = Clock::now();
            if (!load_into_new_slot(editor().view, dir.c_str(), name.c_str())) return 1;
            if (i == 9)
                open_us = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
        }
        if (!measure_switches(split ? "ten 8 KB files, split" : "ten 8 KB files, zoom", 10, 20))
            return 1;
        std::printf("  %-34s %9.1f us\n", "opening the tenth file", open_us);
        close_swap_file();
    }
    std::filesystem::remove_all(tmpl);
    return 0;
}
