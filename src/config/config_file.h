// TOQ.CFG: the version word 403 followed by the SetupValues block, read once
// at start-up and written by the setup menu; the program directory of
// TOQ.HLP and the shared TOQ.CFG, and each user's own directory for it.
#pragma once
#include <cstdint>

#include "platform/files.h"

struct SetupValues;

constexpr int kConfigFileBytes = 1654;

// Both directories are computed by compute_program_dir, once at start-up.
struct ConfigState {
    char program_dir[kPathMax] = {};  // see program_dir
    char user_dir[kPathMax] = {};     // see user_config_dir
    bool from_env = false;            // TOQ named the program directory
};

ConfigState& config_state();
void reset_config();

// The file's bytes for a settings block: the version word and the block.
void setup_file_image(const SetupValues& values, uint8_t image[kConfigFileBytes]);

// The program directory, ending in "/" or empty (the current directory):
// the environment variable TOQ (with a "/" added); else the running
// program's directory when it holds TOQ.CFG or TOQ.HLP (a build tree); else
// share/toq/ in that directory's parent (bin/../share/toq/: an installed
// program). TOQ.HLP always comes from here.
const char* program_dir();
void compute_program_dir();

// Each user's own TOQ.CFG when TOQ is not set: $XDG_CONFIG_HOME/toq/ (an
// absolute one), else $HOME/.config/toq/; empty with TOQ set, or when
// neither variable names a directory.
const char* user_config_dir();

// The directory TOQ.CFG is read from: the user's when it holds one, else
// the program directory.
const char* setup_read_dir();

// Reads TOQ.CFG over setup(), showing "Can't open TOQ.CFG", "error reading
// TOQ.CFG" or the version message; every failure leaves the program running
// on what the block holds. Tab stops are kept while they ascend, up to column
// 1000; the built-in stops past the last good one take the place of the rest.
void read_setup_file();

// The directory "save setup values" writes TOQ.CFG into: the program
// directory with TOQ set, else the user's (empty when there is none).
const char* setup_save_dir();

// Writes TOQ.CFG into setup_save_dir (made first, private, when it is the
// user's and missing) under a small "Saving Setup" box centred in the main
// frame: a new file put in place of the old one whole, or message 5 and the
// old file untouched.
void save_setup(struct Window* main_frame);
