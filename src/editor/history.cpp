// Steps of the undo history as the keys make them, Ctrl-Z and Ctrl-Y, and
// the changed mark. The store records every change into the open step; the
// editor says where a step ends.
#include "editor/history.h"

#include <cstdio>
#include <cstring>

#include "editor/editor.h"
#include "editor/view.h"
#include "platform/clock.h"
#include "store/edit.h"
#include "store/textpos.h"
#include "store/undo.h"
#include "ui/keycodes.h"
#include "ui/keys.h"
#include "ui/window.h"

namespace {

// Characters typed and still held go into the text first: they belong to
// the step that is ending.
void flush_held() {
    (void)pending_flush(&store_state().pending, &cur_pos(kCurrent));  // a refusal keeps them held
}

// After an undo or a redo: the window stays where the step left it when the
// cursor is in it, else it is centred on the cursor.
void show_moved(View& v, int result) {
    if (result == 0) {
        beep();
        return;
    }
    const TextPos& top = cur_pos(kWindowTop);
    const TextPos& cur = cur_pos(kCurrent);
    const bool on_window = !pos_after(top, cur) && cur.line - top.line < uint32_t(view_height(v));
    if (result == 1 && on_window) {
        v.row = static_cast<int32_t>(cur.line - top.line) + 1;
        v.col = display_column(cur);
        draw_rows_from(v, top, 1, 1);
    } else {
        repaint_view(v, kSelNormal);
    }
    v.goal_col = v.col;
}

// The title of a slot's window: its name, and " *" while it is changed.
const char* slot_title(int slot) {
    static char title[kWindowText];
    const StoreState& S = store_state();
    const FileSlot& f = S.slots[slot];
    // Characters typed or deleted but not yet in the store change it too.
    const bool held =
        slot == S.current_slot && (S.pending.last >= 0 || editor().deletion.active != 0);
    if (!f.changed && !held) return f.name;
    // The mark stays in sight after a long name: the name gives way.
    const int room = kWindowText - 1 - 2 - 4;  // the mark, and the title's frame pieces
    std::snprintf(title, sizeof title, "%.*s *", room, f.name);
    return title;
}

}  // namespace

KeyStep key_step(uint8_t k) {
    if (k == KEY_BACKSPACE || k == KEY_KP_MINUS) return KeyStep::kDeleting;
    const bool typed_tab = k == KEY_TAB && editor().insert_mode;
    if ((k >= 32 && k <= 126) || k == KEY_KP_PLUS || typed_tab) return KeyStep::kTyping;
    return KeyStep::kCommand;
}

void step_before_key(KeyStep s) {
    EditorState& e = editor();
    const int64_t now = monotonic_ms();
    const bool paused = now - e.typed_at_ms >= kTypingPauseMs;
    const bool goes_on = s != KeyStep::kCommand && static_cast<uint8_t>(s) == e.last_step &&
                         (s != KeyStep::kTyping || !paused);
    e.last_step = static_cast<uint8_t>(s);
    if (s == KeyStep::kTyping) e.typed_at_ms = now;
    if (goes_on) return;
    flush_held();
    next_step();
}

void step_after_key(KeyStep s) {
    if (s != KeyStep::kCommand) return;
    flush_held();
    seal_step();
}

void undo_command(View& v, int /*count*/) {
    show_moved(v, undo_step());
}

void redo_command(View& v, int /*count*/) {
    show_moved(v, redo_step());
}

void show_changed_marks() {
    const StoreState& S = store_state();
    for (int i = 0; i <= S.last_slot; ++i) {
        const int n = S.slots[i].window;
        if (n < 1 || n > kWindowPool) continue;
        Window* w = &window_pool().windows[n - 1];
        char want[kWindowText];  // as the window keeps it
        std::snprintf(want, sizeof want, "%s", slot_title(i));
        if (!w->in_use || std::strcmp(w->title, want) == 0) continue;
        char prompt[kWindowText];
        std::snprintf(prompt, sizeof prompt, "%s", w->prompt);
        set_window_text(w, want, prompt);
        redraw_frame(w);
    }
}
