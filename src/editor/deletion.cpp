// The pending character deletion: a span from Current kept as a byte count,
// so that no stored position can go stale while keys come in between; the
// text store sees the whole span as one deletion.
#include "editor/deletion.h"

#include "editor/editor.h"
#include "editor/view.h"
#include "store/cells.h"
#include "store/edit.h"
#include "store/swap.h"
#include "store/textpos.h"
#include "ui/window.h"

namespace {
PendingDeletion& pending() {
    return editor().deletion;
}
}  // namespace

TextPos pending_deletion_end() {
    TextPos e = cur_pos(kCurrent);
    LocalTrack track(&e);
    advance_by(&e, pending().length);
    return e;
}

int extend_deletion_forward(int* line_end) {
    TextPos& start = cur_pos(kCurrent);
    TextPos end = pending_deletion_end();
    LocalTrack track(&end);
    if (!next_character(&end)) return 0;
    *line_end = end.offset == 0 ? 1 : 0;
    pending().length = range_length(start, end);
    pending().active = 1;
    return 1;
}

void extend_deletion_back(const TextPos& old_start, int* other_line) {
    const TextPos& start = cur_pos(kCurrent);
    *other_line = start.line != old_start.line ? 1 : 0;
    pending().length += range_length(start, old_start);
    pending().active = 1;
}

void commit_pending_deletion(View& v) {
    PendingDeletion& d = pending();
    if (!d.active) return;
    const TextPos end = pending_deletion_end();
    d = PendingDeletion{};
    // The screen shows the span as gone: when the text store refuses, show
    // the text as it really is.
    if (!delete_span(&cur_pos(kCurrent), end)) repaint_view(v, kSelNormal);
    const bool visible = v.col >= v.first_col && v.col <= v.last_col;
    window_goto(view_window(v), v.row, visible ? v.col - v.h_offset : 1);
}
