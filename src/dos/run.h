// Running the command shell (Dos) and the user programs (eXecute) with the
// terminal handed over, and the packing of the memory block around the child.
#pragma once
#include <cstdint>

#include "store/store.h"

// What Pack memory moved, for Unpack memory: the lower part (the save stack
// and the stored data up to text_end) and the upper part (the slots above
// the current one that are in memory; 0 when none).
struct PackRecord {
    uint32_t lower = 0;
    uint32_t upper = 0;
};

struct DosState {
    PackRecord pack;
    bool packed = false;  // between pack_memory and unpack_memory
};

DosState& dos_state();
void reset_dos();

uint32_t memory_available_kb();
PackRecord pack_memory();
void unpack_memory(const PackRecord& r);

// The argument line shows on the 77 columns after the program's path, and
// holds a whole Linux path and a line of words beside it.
constexpr int kArgumentColumns = 77;
constexpr int kArgumentText = kPathMax + kArgumentColumns;
constexpr int kMaxArguments = kArgumentText / 2 + 1;  // words need a blank between them
// Splits text in place at runs of blanks into argv after argv[0] (kept);
// argv ends with nullptr. The first place where whole (when given) stands
// as words of its own stays one argument, blanks and all: the file's path.
// The number of entries before the nullptr.
int split_arguments(char* text, const char* whole, char* argv[], int capacity);

void dos_shell();
void execute_user_program(View& v, int16_t* loop_exit, int16_t* program_exit);

// Commands of the editing loop's table: the view and the keypad count.

// Alt-D.
void dos_command(View& v, int count);
// Alt-X, with the editing loop's exit flags.
void execute_command(View& v, int count);
