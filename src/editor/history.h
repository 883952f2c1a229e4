// The editor's side of the undo history: which keys make one step (a run of
// typing up to a cursor move, a command key or a pause of a second; a run of
// Del and Backspace; every other command whole), Ctrl-Z and Ctrl-Y with the
// view after them, and the changed mark (" *" after the name in the title of
// a file's window while its text differs from the file).
#pragma once
#include <cstdint>

#include "store/store.h"

// A typing run ends at a pause of this long between two typed keys.
constexpr int64_t kTypingPauseMs = 1000;

enum class KeyStep : uint8_t { kTyping, kDeleting, kCommand };
// The step a key belongs to, after the settings' mapping of Del and Ins.
KeyStep key_step(uint8_t key);
// Before the key is acted on: the step before it ends, what is typed and
// held going into it first, unless the key carries it on.
void step_before_key(KeyStep s);
// After a command key: its changes, held text included, make its step.
void step_after_key(KeyStep s);

void undo_command(View& v, int count);  // Ctrl-Z
void redo_command(View& v, int count);  // Ctrl-Y

// Every window of a file whose title no longer says what it should gets it.
void show_changed_marks();
