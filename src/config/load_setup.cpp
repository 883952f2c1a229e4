// load_setup: memory and store first (nothing may be read into the settings
// before the block is divided, so the undelete buffer always gets the built-in
// size), then the directories, TOQ.CFG, the screen mode and the main frame.
#include "config/load_setup.h"

#include "config/config_file.h"
#include "config/setup_values.h"
#include "editor/editor.h"
#include "platform/memory.h"
#include "store/store.h"
#include "ui/chooser.h"
#include "ui/video.h"
#include "ui/window.h"

bool load_setup(char** /*argv*/) {
    // The program's own path comes from /proc/self/exe, not from argv[0].
    if (!setup_store()) return false;
    video_set_save_stack(mem_at(store_state().save_stack));

    compute_program_dir();
    reset_paths();  // the browsing directory is the current one, the mask "*.*"
    store_state().slots[0].name[0] = '\0';

    read_setup_file();

    if (setup().ega_43 != 0 && ega_active()) set_screen_lines(1);

    reset_windows();
    const VideoState& v = video_state();
    Window* frame =
        open_window(false, 0, 0, v.screen_rows + 2, v.screen_cols + 2, "", "", kClassMainEdit);
    set_attr(frame, kSelNormal);
    editor().frame = frame;

    editor().insert_mode = setup().default_mode != 0 ? 1 : 0;
    return true;
}
