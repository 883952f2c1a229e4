#include "config/config_file.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/files.h"
#include "platform/report.h"
#include "platform/self_path.h"
#include "settings/setup_values.h"
#include "ui/video.h"
#include "ui/window.h"

namespace {
char g_program_dir[kPathMax] = "";
}  // namespace

const char* program_dir() { return g_program_dir; }

void compute_program_dir() {
    const char* env = std::getenv("TOQ");
    if (env && *env) {
        size_t n = std::strlen(env);
        const char* sep = env[n - 1] == '/' ? "" : "/";
        if (n + std::strlen(sep) < sizeof g_program_dir) {
            std::snprintf(g_program_dir, sizeof g_program_dir, "%s%s", env, sep);
            return;
        }
    }
    executable_directory(g_program_dir, sizeof g_program_dir);
}

void read_setup_file() {
    int err = 0;
    Handle h = open_file(program_dir(), "TOQ.CFG", &err);
    if (h == 0) {
        report_error("Can't open TOQ.CFG");
        return;
    }
    uint8_t version[2] = {};
    if (read_block(h, version, 2) < 2) {
        report_error("error reading TOQ.CFG");
    } else if ((version[0] | version[1] << 8) != kSetupVersion) {
        report_error("Old TOQ.CFG is incompatable. Use Setup to make a new one.");
    } else {
        // A short file fills the block from its start; the rest keeps the
        // values it had. Read aside first so a failed read changes nothing.
        SetupValues block = setup();
        auto* bytes = reinterpret_cast<uint8_t*>(&block);
        uint32_t got = read_block(h, bytes, sizeof block);
        if (got == 0 || read_block_error() != 0) {
            report_error("error reading TOQ.CFG");
        }
        // What was read before a failing disk stopped is still the file's.
        std::memcpy(&setup(), bytes, got);
    }
    close_file(h);
}

void save_setup(Window* main_frame) {
    int rows = main_frame ? main_frame->inner_rows : video_state().screen_rows;
    int cols = main_frame ? main_frame->inner_cols : video_state().screen_cols;
    Window* box = open_window(true, rows / 2 - 1, cols / 2 - 7, 3, 16, "", "", kClassQuestion);
    wprint(box, 1, 2, "Saving Setup");
    set_cursor_kind(kCursorHidden);

    int err = 0;
    Handle h = create_file(program_dir(), "TOQ.CFG", &err);
    if (h == 0) {
        report_message(5);
    } else {
        const uint8_t version[2] = {kSetupVersion & 0xFF, kSetupVersion >> 8};
        if (!write_block(h, version, 2)) report_message(5);
        if (!write_block(h, reinterpret_cast<const uint8_t*>(&setup()), sizeof(SetupValues))) {
            report_message(5);
        }
        close_file(h);
    }
    restore_cursor_kind();
    close_window(box);
}
