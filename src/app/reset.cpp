// The list of every subsystem's reset, lowest folder first.
#include "app/reset.h"

#include "commands/locate.h"
#include "config/config_file.h"
#include "dos/run.h"
#include "editor/dropdown.h"
#include "editor/editor.h"
#include "editor/rescue.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/memory.h"
#include "platform/progress.h"
#include "platform/report.h"
#include "platform/screen.h"
#include "platform/size_rule.h"
#include "print/print.h"
#include "settings/setup_values.h"
#include "store/store.h"
#include "ui/ascii_table.h"
#include "ui/chooser.h"
#include "ui/help.h"
#include "ui/help_hook.h"
#include "ui/keys.h"
#include "ui/menu.h"
#include "ui/video.h"
#include "ui/window.h"

// Runs one reset after another with no condition or result, leaving the program without a set-up
// store or main frame until start_editor builds them again.
void reset_all_units() {
    reset_store();  // closes the swap file first
    // Swaps the whole hook record for a default one, so callbacks from connect_hooks, such as
    // confirm_overwrite, do not outlast the run; start_editor connects them again before
    // load_setup.
    store_state().hooks = StoreHooks{};
    reset_files();
    reset_clock();
    reset_report();
    reset_keyboard();
    reset_screen();
    reset_size_rule();
    reset_progress();
    reset_memory();
    memory_set_limit(0);
    reset_setup();
    reset_video();
    reset_windows();
    reset_keys();
    reset_menus();
    reset_menu_help_hook();
    reset_help();
    reset_ascii_table();
    // load_setup repeats this call after compute_program_dir, before TOQ.CFG is read.
    reset_paths();
    reset_editor();
    reset_rescue();
    reset_drop_down();
    reset_locate();
    reset_config();
    reset_print();
    reset_dos();
}
