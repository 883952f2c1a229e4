// What happens to unsaved work when the program is made to end (any ending
// signal, the terminal gone, a crash): every open file with changes goes to a
// new rescue copy, never over an existing file, and standard error says where.
#pragma once
#include "platform/files.h"
#include "platform/shown_text.h"
#include "store/store.h"

// The terminal layer's exit hook. Shows nothing and waits for nothing.
void save_unsaved_files(int sig);
// One line per rescue on standard error, the names' control bytes shown
// escaped (shown_text); async-signal-safe.
void report_rescues();

// Rescue copy number n of a file name: NAME.SAV, then NAME.1.SAV, NAME.2.SAV
// ... A name too long for a directory entry loses the end of its stem, so
// that a copy can always be named. False when out (size bytes) is too small.
bool rescue_name(const char* name, int n, char* out, int size);

struct RescueState {
    // Two paths, each byte of them shown as up to kShownPerByte.
    static constexpr int kLineMax = static_cast<int>(2 * kShownPerByte * kPathMax) + 96;
    char lines[kSlotCount][kLineMax] = {};
    int count = 0;
};
RescueState& rescue_state();
void reset_rescue();
