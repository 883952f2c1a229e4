// TOQ.CFG: the version word 403 followed by the SetupValues block, read once
// at start-up and written by the setup menu; and the program directory where
// it and TOQ.HLP live.
#pragma once
#include <cstdint>

#include "platform/files.h"

struct SetupValues;

constexpr int kConfigFileBytes = 1654;

struct ConfigState {
    // The directory of TOQ.CFG and TOQ.HLP, ending in "/" or empty: the
    // environment variable TOQ (with a "/" added), else the directory of the
    // running program. Computed by compute_program_dir, once at start-up.
    char program_dir[kPathMax] = {};
};

ConfigState& config_state();
void reset_config();

// The file's bytes for a settings block: the version word and the block.
void setup_file_image(const SetupValues& values, uint8_t image[kConfigFileBytes]);

// The directory of TOQ.CFG and TOQ.HLP, ending in "/" or empty: the
// environment variable TOQ (with a "/" added), else the directory of the
// running program. Computed by compute_program_dir, once at start-up.
const char* program_dir();
void compute_program_dir();

// Reads TOQ.CFG over setup(), showing "Can't open TOQ.CFG", "error reading
// TOQ.CFG" or the version message; every failure leaves the program running
// on what the block holds.
void read_setup_file();

// The directory "save setup values" writes TOQ.CFG into.
const char* setup_save_dir();

// Writes TOQ.CFG under a small "Saving Setup" box centred in the main frame:
// a new file put in place of the old one whole, or message 5 and the old
// file untouched.
void save_setup(struct Window* main_frame);
