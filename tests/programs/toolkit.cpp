// Test-only program: shows one piece of the toolkit in the real terminal for
// the end-to-end tests and prints what came of it on exit.
//   tp_toolkit MODE [ARGS...]   (the screen is the terminal's size)
// Each mode is one function in the table below; it returns the line printed.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/terminal.h"
#include "settings/setup_values.h"
#include "ui/chooser.h"
#include "ui/field.h"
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

// Control characters as "^" pairs, so that the printed line stays readable.
std::string shown(const char* text) {
    std::string s;
    for (const char* p = text; *p; ++p) {
        if (static_cast<unsigned char>(*p) < 0x20) {
            s += '^';
            s += static_cast<char>(*p + 0x40);
        } else {
            s += *p;
        }
    }
    return s;
}

// "field [TEXT]": a field of 20 cells with return-on-move in a Setup window;
// prints the result and the text.
std::string mode_field(int argc, char** argv) {
    Window* w = open_window(true, 8, 10, 5, 40, "Field", "<Esc>", kClassSetup);
    char text[21] = {};
    std::snprintf(text, sizeof text, "%s", argc > 0 ? argv[0] : "");
    wprint(w, 2, 2, "@c[%d]Name: ", kSelHighlight);
    const int r = edit_field(w, 20, text, true);
    close_window(w);
    return "field " + std::to_string(r) + " " + shown(text);
}

// "number MIN MAX VALUE": the number field in a Question window.
std::string mode_number(int argc, char** argv) {
    if (argc < 3) return "number needs MIN MAX VALUE";
    int value = std::atoi(argv[2]);
    Window* w = open_window(true, 8, 10, 5, 40, "Number", "", kClassQuestion);
    wprint(w, 2, 2, "@c[%d]Value: ", kSelHighlight);
    const int r = edit_number(w, std::atoi(argv[0]), std::atoi(argv[1]), &value, false);
    close_window(w);
    return "number " + std::to_string(r) + " " + std::to_string(value);
}

// "chooser [--must]": the file chooser on the current directory; prints the
// accepted directory and name, or "none".
std::string mode_chooser(int argc, char** argv) {
    const bool must_exist = argc > 0 && std::strcmp(argv[0], "--must") == 0;
    reset_paths();
    char dir[kPathMax] = {}, name[kOutNameSize] = {};
    Window* w = choose_file(3, 8, "Edit File", dir, name, must_exist);
    if (!w) return "chooser none";
    close_windows_to(w);
    return std::string("chooser ") + dir + " " + name;
}

struct Mode {
    const char* name;
    std::string (*run)(int argc, char** argv);  // the arguments after the mode
};

const Mode kModes[] = {
    {"error", mode_error},   {"menu", mode_menu},       {"field", mode_field},
    {"number", mode_number}, {"chooser", mode_chooser},
};

const Mode* find_mode(const char* name) {
    for (const Mode& m : kModes) {
        if (std::strcmp(m.name, name) == 0) return &m;
    }
    return nullptr;
}

int usage() {
    std::fprintf(stderr, "usage: tp_toolkit MODE [ARGS...]\nmodes:");
    for (const Mode& m : kModes) std::fprintf(stderr, " %s", m.name);
    std::fprintf(stderr, "\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    int first = 1;
    if (argc <= first) return usage();
    const Mode* mode = find_mode(argv[first]);
    if (!mode) return usage();
    if (!term_begin()) {
        std::fprintf(stderr, "tp_toolkit: no terminal\n");
        return 1;
    }
    video_init();
    const VideoState& v = video_state();
    g_main = open_window(false, 0, 0, v.screen_rows + 2, v.screen_cols + 2, "", "", kClassMainEdit);
    wprint(g_main, 1, 1, "toolkit: %s", mode->name);
    install_report_windows();
    const std::string result = mode->run(argc - first - 1, argv + first + 1);
    video_shutdown();
    std::printf("result: %s\n", result.c_str());
    return 0;
}
