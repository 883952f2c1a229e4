// The editor core's one state record, and the View's window by its number in
// the window pool.
#include "editor/editor.h"

#include "ui/window.h"

namespace {
EditorState g_editor;
}

EditorState& editor() {
    return g_editor;
}

void reset_editor() {
    g_editor = EditorState{};
}

Window* view_window(const View& v) {
    if (v.window < 1 || v.window > kWindowPool) return nullptr;
    Window* w = &window_pool().windows[v.window - 1];
    return w->in_use ? w : nullptr;
}

int view_height(const View& v) {
    const Window* w = view_window(v);
    return w ? w->inner_rows : 0;
}

int view_width(const View& v) {
    const Window* w = view_window(v);
    return w ? w->inner_cols : 0;
}

void set_view_window(View& v, Window* w) {
    v.window = w ? static_cast<int32_t>(w - window_pool().windows + 1) : 0;
}
