// The editor core's one state: the View, the typing flags, the command-line
// number, the key a repaint took from the keyboard, the status cache, the
// exit flags of the editing loop, the last word wrap's result, the pending
// character deletion, Quit's "New Output File" chooser, the paints a
// PaintOnce holds back, the step of the last key for the undo history and
// the further files of the command line.
#pragma once
#include <cstdint>

#include "store/store.h"

struct Window;

// Character deletions not yet made in the text: the span from Current on,
// length bytes, drawn as gone already (see editor/deletion.h).
struct PendingDeletion {
    int16_t active = 0;
    uint32_t length = 0;
};

// Paints held back by a PaintOnce, and whether one was asked for meanwhile.
struct PaintDeferral {
    int depth = 0;
    bool dirty = false;
};

struct EditorState {
    View view;
    Window* frame = nullptr;  // the main frame: row 1 command line, row 2 status line
    int16_t insert_mode = 0;  // 1 insert, 0 overwrite
    int16_t graphics = 0;     // 1: typed characters get bit 7
    int16_t command_line = 1;
    uint8_t pending_key = 0;  // 0 = none
    int16_t pending_count = 1;
    int32_t status_line = -1;  // last written by the change-only status update
    int32_t status_col = -1;
    int16_t loop_exit = 0;
    int16_t* program_exit = nullptr;
    TextPos wrap_point;
    uint16_t wrap_count = 0;
    PendingDeletion deletion;
    Window* output_chooser = nullptr;  // the newest "New Output File", open until Quit ends
    PaintDeferral deferred_paint;
    // The undo step the last key belonged to (a KeyStep of editor/history.h)
    // and when the last key of a typing run came.
    uint8_t last_step = 2;
    int64_t typed_at_ms = 0;
    // The command line's further file names, opened once the first is loaded.
    char** more_files = nullptr;
    int more_count = 0;
    // The line each command-line file starts on (1-based, 0 = the top),
    // one per name from the first; null when the files came from elsewhere.
    const long* start_lines = nullptr;
};

EditorState& editor();
void reset_editor();

// The View's window (a number of the window pool, 0 = none), its inner height
// and width.
Window* view_window(const View& v);
int view_height(const View& v);
int view_width(const View& v);
void set_view_window(View& v, Window* w);
