// The Quit menu: save, keep, write or abandon, the edit window blanked before
// a close (the windows of the files that stay are other_file's). A save that
// did not happen never closes the file: its text stays open. Saving and
// keeping write only a changed file; "Write and continue" always writes.
#include "editor/quit.h"

#include <cstring>

#include "editor/editor.h"
#include "editor/other_file.h"
#include "editor/status_line.h"
#include "editor/view.h"
#include "platform/progress.h"
#include "store/save.h"
#include "ui/chooser.h"
#include "ui/keys.h"
#include "ui/menu.h"
#include "ui/video.h"
#include "ui/window.h"

namespace {

constexpr const char* kQuitItems =
    "Save edit file,Keep and exit TOQ,Write and continue,Abandon file,Help";

enum QuitChoice { kEsc = 0, kSave = 1, kKeep = 2, kWrite = 3, kAbandon = 4 };

void close_output_chooser() {
    Window*& chooser = editor().output_chooser;
    if (chooser && chooser->in_use) close_windows_to(chooser);
    chooser = nullptr;
}

void blank_edit_window(const View& v) {
    Window* w = view_window(v);
    window_goto(w, 1, 1);
    clear_to_window_end(w);
}

// Runs one choice; false when the menu is to be shown again.
bool act_on(int choice, Window* menu, View& v, int16_t* loop_exit, int16_t* program_exit) {
    switch (choice) {
        case kEsc:
            close_windows_to(menu);
            *loop_exit = 0;
            *program_exit = 0;
            return true;
        case kSave: {
            const int saved = save_if_changed(&v);
            close_windows_to(menu);
            editor().output_chooser = nullptr;
            *loop_exit = saved ? static_cast<int16_t>(close_file_in_windows(v)) : 0;
            if (!saved) repaint_view(v, kSelNormal);
            return true;
        }
        case kKeep: {
            close_windows_to(menu);
            blank_edit_window(v);
            Window* w = view_window(v);
            wprint(w, w ? w->inner_rows / 2 : 1, 34, "Keeping File");
            notice_drawn();
            const int saved = save_if_changed(&v);
            close_output_chooser();
            const int16_t last = saved ? static_cast<int16_t>(close_file_in_windows(v)) : 0;
            if (!saved) repaint_view(v, kSelNormal);
            *program_exit = last;
            *loop_exit = last;
            return true;
        }
        case kWrite: {
            Window* box = open_window(true, 11, 28, 3, 22, "SAVE FILE", "", kClassQuestion);
            wprint(box, 1, 2, "Saving file . . . ");
            notice_drawn();
            (void)save_file(&v);  // editing goes on either way
            close_windows_to(menu);
            editor().output_chooser = nullptr;
            return true;
        }
        case kAbandon:
            close_windows_to(menu);
            blank_edit_window(v);
            *loop_exit = static_cast<int16_t>(close_file_in_windows(v));
            return true;
        default:
            return false;
    }
}

}  // namespace

void quit_command(View& v, int16_t* loop_exit, int16_t* program_exit) {
    for (;;) {
        Window* menu = nullptr;
        const int choice = popup_menu(3, 0, "QUIT", "", kQuitItems, 'S', 'Q', &menu);
        if (act_on(choice, menu, v, loop_exit, program_exit)) return;
        close_windows_to(menu);
    }
}

bool confirm_overwrite() {
    constexpr const char* kQuestion = "File changed on disk since it was read: overwrite? (Y/N)";
    const int answer_col = 2 + static_cast<int>(std::strlen(kQuestion)) + 1;
    const int width = answer_col + 3;
    // Centred on the 80 columns the boxes are laid out for.
    Window* box =
        open_window(true, 11, (kPlacementCols - width) / 2, 3, width, "", "", kClassQuestion);
    wprint(box, 1, 2, "%s", kQuestion);
    const uint8_t k = ask_key(box, 1, answer_col, "YN", true);
    close_window(box);
    return k == 'Y';
}

bool choose_output_file(char* dir, char* name) {
    // Each failed write asks again; the earlier chooser goes first, so that
    // repeated failures never use up the window pool.
    close_output_chooser();
    dir[0] = '\0';
    name[0] = '\0';
    editor().output_chooser = choose_file(2, 1, "New Output File", dir, name, false);
    return editor().output_chooser != nullptr;
}
