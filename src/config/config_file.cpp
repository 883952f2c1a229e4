// TOQ.CFG read over the settings at start-up and written whole by the setup
// menu, the program directory of TOQ.HLP and the shared TOQ.CFG, and each
// user's own directory for it.
#include "config/config_file.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/files.h"
#include "platform/path_kind.h"
#include "platform/report.h"
#include "platform/self_path.h"
#include "settings/setup_values.h"
#include "ui/help.h"
#include "ui/help_file.h"
#include "ui/video.h"
#include "ui/window.h"

namespace {
ConfigState g_config;

constexpr const char* kConfigName = "TOQ.CFG";
// A stop further right costs every tab a walk that far.
constexpr int kMostTabColumn = 1000;

// The file's tab stops are kept while they ascend and lie within
// kMostTabColumn. From the first that does not, the table goes on with the
// built-in stops past the last one kept: a damaged part is no choice of the
// user's, and tabs there go where they would without a TOQ.CFG, rather than
// one column at a time past the end of a table cut short.
void mend_tab_stops(uint16_t stops[kTabStops]) {
    int kept = 0;
    while (kept < kTabStops && stops[kept] != 0 && stops[kept] <= kMostTabColumn &&
           (kept == 0 || stops[kept] > stops[kept - 1])) {
        ++kept;
    }
    if (kept == kTabStops || stops[kept] == 0) return;
    const int last = kept > 0 ? stops[kept - 1] : 0;
    int n = kept;
    for (const uint16_t stop : setup_defaults().tab_stops) {
        if (stop > last && n < kTabStops) stops[n++] = stop;
    }
    while (n < kTabStops) stops[n++] = 0;
}

// The save of the platform writes a new file beside the old one and puts it
// in place only when it is whole (a link keeps its target, the file its
// mode), so TOQ.CFG is always the old file or the new one.
bool write_setup_file(const char* dir) {
    uint8_t image[kConfigFileBytes];
    setup_file_image(setup(), image);
    SaveJob job;
    int err = 0;
    const Handle h = save_begin(dir, kConfigName, SaveOptions{}, &job, &err);
    if (h == 0) return false;
    const bool written = write_block(h, image, sizeof image) == 1;
    return save_end(&job, written, &err, nullptr, 0);
}

// The user's directory is made on the first save; a failure there names
// its reason, since the user never chose that directory.
void save_setup_file() {
    const char* dir = setup_save_dir();
    if (!dir[0]) {
        report_errorf("%s: HOME is not set", message_text(kMsgConfigWrite));
        return;
    }
    if (!g_config.from_env) {
        if (const int err = make_private_directory(dir); err != 0) {
            char reason[32];
            report_errorf("%s: %s", message_text(kMsgConfigWrite),
                          disk_error_text(err, reason, sizeof reason));
            return;
        }
    }
    if (!write_setup_file(dir)) report_message(kMsgConfigWrite);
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
    report_errorf("Can't open TOQ.CFG: %s", disk_error_text(err, reason, sizeof reason));
}

// dir + tail into out (kPathMax bytes), a "/" between them unless dir ends
// in one; "" when it does not fit.
void join_dir(char* out, const char* dir, const char* tail) {
    const size_t n = std::strlen(dir);
    const char* sep = n && dir[n - 1] == '/' ? "" : "/";
    if (std::snprintf(out, kPathMax, "%s%s%s", dir, sep, tail) >= kPathMax) out[0] = '\0';
}

bool holds(const char* dir, const char* name) {
    char path[kPathMax];
    return join_path(path, dir, name) && path_exists(path);
}

// The running program's directory when the program files are beside it (a
// build tree), else share/toq/ in its parent, where an install puts them.
void find_program_files(char* out) {
    executable_directory(out, kPathMax);
    if (!out[0] || holds(out, kConfigName) || holds(out, kHelpFileName)) return;
    // out ends in "/": the parent ends at the "/" before that one.
    char parent[kPathMax];
    std::snprintf(parent, sizeof parent, "%s", out);
    const size_t n = std::strlen(parent);
    if (n > 1) parent[n - 1] = '\0';
    if (char* slash = std::strrchr(parent, '/')) slash[1] = '\0';
    join_dir(out, parent, "share/toq/");
}

// $XDG_CONFIG_HOME/toq/, else $HOME/.config/toq/. A relative
// XDG_CONFIG_HOME is no base directory and is passed over.
void find_user_dir(char* out) {
    out[0] = '\0';
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    if (xdg && xdg[0] == '/') {
        join_dir(out, xdg, "toq/");
    } else if (home && home[0]) {
        join_dir(out, home, ".config/toq/");
    }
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

const char* user_config_dir() {
    return g_config.user_dir;
}

void compute_program_dir() {
    g_config = ConfigState{};
    const char* env = std::getenv("TOQ");
    if (env && env[0]) join_dir(g_config.program_dir, env, "");
    g_config.from_env = g_config.program_dir[0] != '\0';
    if (!g_config.from_env) {
        find_program_files(g_config.program_dir);
        find_user_dir(g_config.user_dir);
    }
    set_help_directory(g_config.program_dir);
}

const char* setup_read_dir() {
    return g_config.user_dir[0] && holds(g_config.user_dir, kConfigName) ? g_config.user_dir
                                                                         : g_config.program_dir;
}

void read_setup_file() {
    int err = 0;
    // For reading only: a program directory may be read-only.
    Handle h = open_for_reading(setup_read_dir(), kConfigName, nullptr, &err);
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
        mend_tab_stops(setup().tab_stops);
    }
    close_file(h);
}

void setup_file_image(const SetupValues& values, uint8_t image[kConfigFileBytes]) {
    image[0] = kSetupVersion & 0xFF;
    image[1] = kSetupVersion >> 8;
    std::memcpy(image + 2, &values, sizeof values);
}

const char* setup_save_dir() {
    return g_config.from_env ? g_config.program_dir : g_config.user_dir;
}

void save_setup(Window* main_frame) {
    const int rows = main_frame ? main_frame->inner_rows : video_state().screen_rows;
    Window* box =
        open_window(true, rows / 2 - 1, kPlacementCols / 2 - 7, 3, 16, "", "", kClassQuestion);
    wprint(box, 1, 2, "Saving Setup");
    set_cursor_kind(kCursorHidden);
    save_setup_file();
    restore_cursor_kind();
    close_window(box);
}
