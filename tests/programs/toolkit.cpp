// Test-only program: shows one piece of the toolkit in the real terminal for
// the end-to-end tests and prints what came of it on exit.
//   tp_toolkit [--43] MODE [ARGS...]
// Each mode is one function in the table below; it returns the line printed.
#include <cstdio>
#include <cstring>
#include <string>

#include "config/setup_values.h"
#include "platform/terminal.h"
#include "ui/keys.h"
#include "ui/menu.h"
#include "ui/video.h"
#include "ui/window.h"

namespace {

Window* g_main = nullptr;

// "error [TEXT]": the error box, closed by any key.
std::string mode_error(int argc, char** argv) {
    error_box(argc > 0 ? argv[0] : "a message of thirty characters");
    return "error closed";
}

// "menu": the Goto pop-up menu; prints the item chosen (0 for Esc).
std::string mode_menu(int, char**) {
    Window* w = nullptr;
    const int chosen = popup_menu(5, 0, "Goto", "", "Top,Bottom,Line #,", 'T', 'G', &w);
    close_windows_to(w);
    return "menu " + std::to_string(chosen);
}

struct Mode {
    const char* name;
    std::string (*run)(int argc, char** argv);  // the arguments after the mode
};

const Mode kModes[] = {
    {"error", mode_error},
    {"menu", mode_menu},
};

const Mode* find_mode(const char* name) {
    for (const Mode& m : kModes) {
        if (std::strcmp(m.name, name) == 0) return &m;
    }
    return nullptr;
}

int usage() {
    std::fprintf(stderr, "usage: tp_toolkit [--43] MODE [ARGS...]\nmodes:");
    for (const Mode& m : kModes) std::fprintf(stderr, " %s", m.name);
    std::fprintf(stderr, "\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    int first = 1;
    const bool rows43 = argc > first && std::strcmp(argv[first], "--43") == 0;
    if (rows43) ++first;
    if (argc <= first) return usage();
    const Mode* mode = find_mode(argv[first]);
    if (!mode) return usage();
    if (!term_begin()) {
        std::fprintf(stderr, "tp_toolkit: no terminal\n");
        return 1;
    }
    video_init();
    if (rows43) set_screen_lines(1);
    const VideoState& v = video_state();
    g_main = open_window(false, 0, 0, v.screen_rows + 2, v.screen_cols + 2, "", "", kClassMainEdit);
    wprint(g_main, 1, 1, "toolkit: %s", mode->name);
    install_report_windows();
    const std::string result = mode->run(argc - first - 1, argv + first + 1);
    video_shutdown();
    std::printf("result: %s\n", result.c_str());
    return 0;
}
