// Following the terminal's size at the safe points.
#include "editor/relayout.h"

#include "editor/deletion.h"
#include "editor/editor.h"
#include "editor/markers.h"
#include "editor/other_file.h"
#include "editor/status_line.h"
#include "store/edit.h"
#include "store/textpos.h"
#include "ui/video.h"
#include "ui/window.h"

namespace {

// False when the typed characters found no room in the text (the message
// has been shown): they stay held and on screen as they are, and the new
// size waits for the next safe point.
bool settle_pending(View& v) {
    commit_pending_deletion(v);
    if (!pending_flush(&store_state().pending, &cur_pos(kCurrent))) return false;
    if (v.tags_shown) {
        remove_tags(v);
        v.col = display_column(cur_pos(kCurrent));
    }
    return true;
}

}  // namespace

bool follow_terminal(View* v) {
    if (video_state().push_depth != 0 || !screen_size_stale()) return false;
    const bool editing = v && view_window(*v);
    if (editing && !settle_pending(*v)) return false;
    set_screen_size(wanted_grid_size());
    const VideoState& vs = video_state();
    move_window(editor().frame, 0, 0, vs.screen_rows + 2, vs.screen_cols + 2);
    if (!editing) return true;
    redraw_status_area();
    status_write(cur_pos(kCurrent).line, v->col);
    fit_windows_to_screen(*v);
    return true;
}
