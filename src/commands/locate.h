// Locate and Replace: the texts, options and count they share for the whole
// run, their prompts and options box, and the repeat forms (ctrl-L, ctrl-R)
// that run again with the last texts and options and no dialog.
#pragma once
#include <cstdint>

#include "commands/search.h"
#include "store/store.h"

struct LocateState {
    char search_text[kSearchTextMax + 1] = {};
    char replacement[kSearchTextMax + 1] = {};
    int16_t backward = 0;
    int16_t whole_words = 0;
    int16_t ignore_case = 0;
    int16_t no_query = 0;
    int16_t global = 0;
    int16_t count = 1;  // occurrences one command handles, 1 to 9999
};

LocateState& locate_state();
void reset_locate();

// Commands of the editing loop's table: the view and the keypad count
// (which these commands do not use).

// Alt-L.
void locate_command(View& v, int count);
// Alt-R.
void replace_command(View& v, int count);
// Ctrl-L: the last Locate again.
void locate_again_command(View& v, int count);
// Ctrl-R: the last Replace again.
void replace_again_command(View& v, int count);
