// The drop-down insert: Ins (or alt-I with "insert type" push) drops the rest
// of the cursor's line two rows down and takes lines typed into the space
// until Ins or alt-I joins the dropped part back, or Esc and Y remove them.
#pragma once
#include <cstdint>

#include "store/store.h"

struct DropDownState {
    TextPos start;         // Current when the insert began; nothing before it is rubbed out
    int start_col = 0;     // the dropped part is drawn from this column
    TextPos rubout_start;  // where a run of rub-outs into stored text began
    bool rubout_pending = false;
    bool in_indent = false;  // only indentation typed on the current line
    int indent_count = 0;    // its width in columns
    // A word wrap that broke the line before the insert start: undone by an
    // abort, as the typed text after it is removed.
    TextPos wrap_point;
    uint16_t wrap_count = 0;
    // The typed text began with an LF that paired with a lone CR before the
    // start, which stands after the pair: an abort or a rub-out splits it.
    bool start_paired = false;
    bool done = false;
};

DropDownState& drop_down_state();
void reset_drop_down();

void drop_down_insert(View& v);

// Commands of the editing loop's table: the view and the keypad count.

// Ins as drop down.
void drop_down_command(View& v, int count);
