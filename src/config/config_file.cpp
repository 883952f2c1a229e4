// TOQ.CFG read over the settings at start-up and written whole by the setup
// menu, and the program directory it lives in.
#include "config/config_file.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/files.h"
#include "platform/report.h"
#include "platform/self_path.h"
#include "settings/setup_values.h"
#include "ui/help.h"
#include "ui/video.h"
#include "ui/window.h"

namespace {
ConfigState g_config;

constexpr const char* kConfigName = "TOQ.CFG";

// The save of the platform writes a new file beside the old one and puts it
// in place only when it is whole (a link keeps its target, the file its
// mode), so TOQ.CFG is always the old file or the new one.
bool write_setup_file(const char* dir) {
    uint8_t image[kConfigFileBytes];
    setup_file_image(setup(), image);
    SaveJob job;
    int err = 0;
    const Handle h = save_begin(dir, kConfigName, nullptr, false, &job, &err);
    if (h == 0) return false;
    const bool written = write_block(h, image, sizeof image) == 1;
    return save_end(&job, written, &err, nullptr, 0);
}

// What keeps TOQ.CFG from being read, when it is there: a FIFO or device is
// refused before anything is read, so that nothing can hang the start.
void report_open_failure(int err) {
    if (err == kFileNotFound || err == kPathNotFound) {
        report_error("Can't open TOQ.CFG");
        return;
    }
    if (err == kAccessDenied) err = kNotRegularFile;  // a directory
    char reason[32];
    char text[64];
    std::snprintf(text, sizeof text, "Can't open TOQ.CFG: %s",
                  disk_error_text(err, reason, sizeof reason));
    report_error(text);
}
}  // namespace

ConfigState& config_state() {
    return g_config;
}

void reset_config() {
    g_config = ConfigState{};
}

const char* program_dir() {
    return g_config.program_dir;
}

void compute_program_dir() {
    const char* env = std::getenv("TOQ");
    size_t n = env ? std::strlen(env) : 0;
    const char* sep = n && env[n - 1] == '/' ? "" : "/";
    if (n && n + std::strlen(sep) < sizeof g_config.program_dir) {
        std::snprintf(g_config.program_dir, sizeof g_config.program_dir, "%s%s", env, sep);
    } else {
        executable_directory(g_config.program_dir, sizeof g_config.program_dir);
    }
    set_help_directory(g_config.program_dir);
}

void read_setup_file() {
    int err = 0;
    // For reading only: a program directory may be read-only.
    Handle h = open_for_reading(program_dir(), kConfigName, nullptr, &err);
    if (h == 0) {
        report_open_failure(err);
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

void setup_file_image(const SetupValues& values, uint8_t image[kConfigFileBytes]) {
    image[0] = kSetupVersion & 0xFF;
    image[1] = kSetupVersion >> 8;
    std::memcpy(image + 2, &values, sizeof values);
}

const char* setup_save_dir() {
    return program_dir();
}

void save_setup(Window* main_frame) {
    int rows = main_frame ? main_frame->inner_rows : video_state().screen_rows;
    int cols = main_frame ? main_frame->inner_cols : video_state().screen_cols;
    Window* box = open_window(true, rows / 2 - 1, cols / 2 - 7, 3, 16, "", "", kClassQuestion);
    wprint(box, 1, 2, "Saving Setup");
    set_cursor_kind(kCursorHidden);
    if (!write_setup_file(setup_save_dir())) report_message(kMsgConfigWrite);
    restore_cursor_kind();
    close_window(box);
}
