// The several-files fixture: the editing loop's opening steps and a key
// driver that stops when the script ends instead of waiting for Esc (typed
// keys overwrite, as the loop's built-in mode does).
#include "several_files.h"

#include "app/loop.h"
#include "editor/editor.h"
#include "editor/status_line.h"
#include "editor/typing.h"
#include "editor/view.h"
#include "key_script.h"
#include "platform/keyboard.h"
#include "settings/setup_values.h"
#include "store/edit.h"
#include "store/load.h"
#include "store/store.h"
#include "ui/chooser.h"
#include "ui/keys.h"
#include "ui/video.h"
#include "ui/window.h"

void SeveralFilesTest::SetUp() {
    EditorScreenTest::SetUp();
    start();
    setup().file_name_keep = 0;  // every chooser starts with an empty field
}

void SeveralFilesTest::open_first(const std::string& name) {
    empty_store();
    FileSlot& slot = store_state().slots[0];
    std::snprintf(slot.path, sizeof slot.path, "%s", dir_.c_str());
    std::snprintf(slot.name, sizeof slot.name, "%s", name.c_str());
    View& v = editor().view;
    ASSERT_EQ(load_file(&v), 1);
    const VideoState& vs = video_state();
    Window* w = open_window(false, 3, 0, vs.screen_rows - 1, vs.screen_cols + 2, name.c_str(), "",
                            kClassMainEdit);
    set_attr(w, kSelNormal);
    set_view_window(v, w);
    slot.window = static_cast<int16_t>(v.window);
    init_view(v);
    pending_clear(&store_state().pending);
}

void SeveralFilesTest::run(const std::vector<uint16_t>& keys) {
    keyboard_use_script(keys);
    View& v = editor().view;
    EditorState& e = editor();
    while ((keyboard_script_left() > 0 || e.pending_key != KEY_NONE) && !e.loop_exit) {
        status_update(cur_pos(kCurrent).line, v.col);
        // A repaint may have taken the next key already, as in the loop.
        int count = e.pending_count;
        uint8_t k = e.pending_key;
        if (k == KEY_NONE) {
            count = 1;
            k = get_command_key(view_window(v), v.row, v.col - v.h_offset, &count);
        }
        e.pending_key = KEY_NONE;
        e.pending_count = 1;
        if (k >= 32 && k <= 126) {
            type_overwrite(v, typed_key(k));
            continue;
        }
        (void)pending_flush(&store_state().pending, &cur_pos(kCurrent));  // as the loop does
        dispatch(v, k, count);
    }
}

std::vector<uint16_t> SeveralFilesTest::chosen(const std::string& name) {
    return script_text(name.c_str()) + script_keys({KEY_ENTER});
}

std::vector<uint16_t> SeveralFilesTest::open_other(const std::string& name) {
    return script_keys({KEY_ALT_O, 'O'}) + chosen(name);
}

int SeveralFilesTest::current() const {
    return store_state().current_slot;
}

std::string lines_of(const std::string& prefix, int n) {
    std::string s;
    for (int i = 1; i <= n; ++i) s += prefix + std::to_string(i) + "\r\n";
    return s;
}
