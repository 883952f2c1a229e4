// Time of counted motions on long lines in a small block, on the headless
// screen: a keypad count of 32,767 then Ctrl-Home on a 65,000-byte line, its
// way back with Ctrl-End, and counts of Down, Up and Ctrl-PgUp over lines of
// 30,000 bytes. Each repeats the motion and paints the window once.
#include "editor/motion.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "editor/editor.h"
#include "editor/view.h"
#include "platform/keyboard.h"
#include "platform/memory.h"
#include "platform/screen.h"
#include "settings/setup_values.h"
#include "store/load.h"
#include "store/store.h"
#include "ui/keys.h"
#include "ui/video.h"
#include "ui/window.h"

namespace {

// Loads bytes from a scratch file into a fresh block of `paragraphs` and
// shows them in an edit window as the editing loop would.
bool open_text(const std::string& dir, const std::string& bytes, uint32_t paragraphs) {
    std::ofstream(dir + "t.txt", std::ios::binary) << bytes;
    reset_store();
    memory_set_limit(paragraphs);
    std::snprintf(setup().swap_path, sizeof setup().swap_path, "%s", dir.c_str());
    if (!setup_store()) return false;
    FileSlot& slot = store_state().slots[0];
    std::snprintf(slot.path, kPathMax, "%s", dir.c_str());
    std::snprintf(slot.name, kNameMax, "t.txt");
    View& v = editor().view;
    if (!load_file(&v)) return false;
    Window* w = open_window(false, 3, 0, 24, 82, "t.txt", "", kClassMainEdit);
    if (!w) return false;
    set_view_window(v, w);
    init_view(v);
    return true;
}

template <typename F>
void timed(const char* what, F motion) {
    auto t0 = std::chrono::steady_clock::now();
    motion(editor().view);
    double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    const View& v = editor().view;
    std::printf("%-44s %9.2f ms   (line %u, column %d)\n", what, ms, cur_pos(kCurrent).line + 1u,
                v.col);
}

}  // namespace

int main() {
    char tmpl[] = "/tmp/toq_motion_XXXXXX";
    if (!mkdtemp(tmpl)) return 2;
    const std::string dir = std::string(tmpl) + "/";
    reset_setup();
    reset_screen();
    video_init();
    reset_windows();
    reset_keys();
    reset_keyboard();
    reset_editor();
    editor().frame = open_window(false, 0, 0, 27, 82, "", "", kClassMainEdit);

    int status = 0;
    if (open_text(dir, std::string(65000, 'x') + "\r\nend\r\n", 0x1900)) {
        timed("32,767 x Ctrl-Home on a 65,000-byte line",
              [](View& v) { scroll_view_right(v, 32767); });
        timed("32,767 x Ctrl-End back", [](View& v) { scroll_view_left(v, 32767); });
    } else {
        status = 1;
    }
    std::string lines;
    for (int i = 0; i < 40; ++i)
        lines += std::string(30000, static_cast<char>('a' + i % 26)) + "\n";
    if (open_text(dir, lines, 0x1000)) {
        timed("39 x Down over 30,000-byte lines (64 KB)", [](View& v) { line_down(v, 39); });
        timed("39 x Up back", [](View& v) { line_up(v, 39); });
        timed("30 x Ctrl-PgUp", [](View& v) { scroll_lines_up(v, 30); });
    } else {
        status = 1;
    }
    if (status) std::printf("a text could not be opened\n");
    std::error_code ec;
    std::filesystem::remove_all(tmpl, ec);
    return status;
}
