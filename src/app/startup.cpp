// The program's top level: start-up in its order, the main menu with its
// banner and information page, the file named on the command line, and the
// screen put back at the end.
#include "app/startup.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "app/loop.h"
#include "config/config_file.h"
#include "config/setup_menu.h"
#include "editor/editor.h"
#include "editor/quit.h"
#include "editor/relayout.h"
#include "editor/rescue.h"
#include "editor/status_line.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/shown_text.h"
#include "platform/size_rule.h"
#include "platform/terminal.h"
#include "print/print.h"
#include "settings/setup_values.h"
#include "store/store.h"
#include "ui/chooser.h"
#include "ui/keys.h"
#include "ui/menu.h"
#include "ui/video.h"
#include "ui/window.h"

namespace {

constexpr const char* kMainItems =
    "1. Edit a file,2. Print a file,3. TOQ setup menu,4. TOQ Ordering Info,5. Help,6. Exit TOQ";

// Double-line frame characters of code page 437.
constexpr uint8_t kBoxTopLeft = 0xC9, kBoxTopRight = 0xBB, kBoxBottomLeft = 0xC8,
                  kBoxBottomRight = 0xBC, kBoxHorizontal = 0xCD, kBoxVertical = 0xBA;

constexpr const char* kInfoLines[] = {
    "",
    "TOQ is a full-screen editor for plain ASCII text files.",
    "",
    "It keeps the bytes of a file exactly as they are: line ends, tabs and",
    "control codes stay as they were, and a file larger than memory is paged",
    "to a swap file, so any size can be edited.",
    "",
    "While editing, row 1 lists the commands: press Alt and the highlighted",
    "letter (Alt-N shows the second list). Row 2 shows the line, the column,",
    "the typing mode and the size of the text.",
    "",
    "Alt-Q saves or abandons the file; Alt-H gives help on every command.",
    "The settings are kept in TOQ.CFG and changed in the setup menu.",
    "",
    "TOQ is free software: use it, copy it and share it.",
    nullptr,
};

Window* frame() {
    return editor().frame;
}

void draw_box(int top, int left, int rows, int cols) {
    Window* f = frame();
    const uint8_t attr = f ? f->attr_current : 0x07;
    const int right = left + cols - 1;
    const int bottom = top + rows - 1;
    move_cursor(top, left);
    put_char_attr(kBoxTopLeft, attr);
    for (int c = left + 1; c < right; ++c) put_char_attr(kBoxHorizontal, attr);
    put_char_attr(kBoxTopRight, attr);
    for (int r = top + 1; r < bottom; ++r) {
        move_cursor(r, left);
        put_char_attr(kBoxVertical, attr);
        move_cursor(r, right);
        put_char_attr(kBoxVertical, attr);
    }
    move_cursor(bottom, left);
    put_char_attr(kBoxBottomLeft, attr);
    for (int c = left + 1; c < right; ++c) put_char_attr(kBoxHorizontal, attr);
    put_char_attr(kBoxBottomRight, attr);
}

// The lower layers' messages, sizes, "New Output File" and the question
// before overwriting a changed file go to the toolkit.
void connect_hooks() {
    install_report_windows();
    StoreHooks& h = store_state().hooks;
    h.show_size = show_size_figures;
    h.choose_output = choose_output_file;
    h.confirm_overwrite = confirm_overwrite;
    h.after_notice = restore_cursor_kind;
}

void edit_chosen_file(int16_t* program_exit) {
    FileSlot& slot = store_state().slots[store_state().current_slot];
    Window* chooser = choose_file(11, 9, "Edit ASCII File", slot.path, slot.name, false);
    if (chooser) editing_loop(chooser, program_exit);
}

}  // namespace

int program_entry(int argc, char** argv, const long* lines) {
    if (screen_pin() == ScreenPin::bad) {
        char shown[256];
        shown_text(screen_pin_text(), shown, sizeof shown);
        std::fprintf(stderr, "toq: TOQ_SCREEN=%s is not ROWSxCOLUMNS from %dx%d to %dx%d\n", shown,
                     kMinGridRows, kMinGridCols, kMaxGridRows, kMaxGridCols);
        return 2;
    }
    if (!term_begin()) {
        std::fprintf(stderr, "toq: standard input and output must be a terminal\n");
        return 1;
    }
    term_set_exit_hook(save_unsaved_files);
    term_set_exit_report(report_rescues);
    if (!start_editor(argv)) {
        video_shutdown();
        std::fprintf(stderr, "toq: not enough memory for the text store\n");
        return 1;
    }
    main_menu(argc, argv, lines);
    video_shutdown();
    return 0;
}

// Memory and store first (nothing may be read into the settings before the
// block is divided, so the undelete buffer always gets the built-in size),
// then the directories, TOQ.CFG and the main frame.
bool load_setup(char** /*argv*/) {
    // The program's own path comes from /proc/self/exe, not from argv[0].
    if (!setup_store()) return false;

    compute_program_dir();
    reset_paths();  // the browsing directory is the current one, the mask "*.*"
    store_state().slots[0].name[0] = '\0';

    read_setup_file();
    // The terminal has decided the rows already; of the 43-line switch only
    // the cursor shape of the file's "cursor type" is left to apply.
    restore_cursor_kind();

    reset_windows();
    const VideoState& v = video_state();
    Window* frame =
        open_window(false, 0, 0, v.screen_rows + 2, v.screen_cols + 2, "", "", kClassMainEdit);
    set_attr(frame, kSelNormal);
    editor().frame = frame;

    editor().insert_mode = setup().default_mode != 0 ? 1 : 0;
    return true;
}

bool start_editor(char** argv) {
    video_init();
    connect_hooks();
    return load_setup(argv);
}

void main_menu(int argc, char** argv, const long* lines) {
    int16_t program_exit = 0;
    if (command_line_file(argc, argv)) {
        editor().more_files = argv + 2;
        editor().more_count = argc - 2;
        editor().start_lines = lines;
        draw_banner();
        editing_loop(nullptr, &program_exit);
    }
    char bar_key = '1';
    while (!program_exit) {
        follow_terminal(nullptr);
        draw_banner();
        int bar = 1;
        const int chosen =
            window_menu(frame(), 12, 30, "MAIN MENU", kMainItems, bar_key, '5', '1', &bar);
        // The items are keyed by their digits: the bar comes back where it was.
        bar_key = chosen == kMenuResized ? static_cast<char>('0' + bar) : '1';
        switch (chosen) {
            case 0:
            case 6:
                program_exit = 1;
                break;
            case 1:
                edit_chosen_file(&program_exit);
                break;
            case 2:
                print_file();
                break;
            case 3:
                setup_menu(nullptr);
                break;
            case 4:
                show_info_page();
                break;
            default:
                break;
        }
    }
}

void draw_banner() {
    Window* f = frame();
    set_attr(f, kSelBorder);
    window_goto(f, 1, 1);
    clear_to_window_end(f);

    set_window_colours(f, kClassMenus);
    set_attr(f, kSelBorder);
    clear_block(f ? f->attr_current : 0x07, 4, 9, 5, 64);
    draw_box(3, 9, 7, 64);
    wprint(f, 4, 28, "@c[%d]TOQ (r) Text Editor,  V %s", kSelNormal, TOQ_VERSION_TEXT);
    wprint(f, 5, 12, "%s", "A full-screen editor for plain ASCII text, in a terminal");
    wprint(f, 6, 23, "%s", "Written by the TOQ project, free to use");
    wprint(f, 8, 11, "%s", "Pick an item by its number, or with the bar and Enter");

    set_window_colours(f, kClassMainEdit);
    set_attr(f, kSelNormal);
}

void show_info_page() {
    Window* w = open_window(false, 1, 1, video_state().screen_rows, 80, "About TOQ", "<any key>",
                            kClassMenus);
    set_attr(w, kSelNormal);
    for (int i = 0; kInfoLines[i]; ++i) wprint(w, i + 1, 3, "%s", kInfoLines[i]);
    set_cursor_kind(kCursorHidden);
    read_raw_key(w, 1, 1);
    restore_cursor_kind();
    release_window(w);
}

int command_line_file(int argc, char** argv) {
    if (argc <= 1 || !argv || !argv[1]) return 0;
    const char* arg = argv[1];
    // Linux names are longer than the 81 characters of the original buffer;
    // one that no path can hold is refused with the invalid-name message.
    if (std::strlen(arg) >= static_cast<size_t>(kPathMax)) {
        show_disk_error(kInvalidName);
        return 0;
    }
    // A name longer than the chooser's field is not offered there.
    PathState& paths = path_state();
    if (setup().file_name_keep == 1 && std::strlen(arg) < sizeof paths.kept_name) {
        std::snprintf(paths.kept_name, sizeof paths.kept_name, "%s", arg);
    }

    FileSlot& slot = store_state().slots[store_state().current_slot];
    // The shell has split the words already: blanks around a name are part
    // of it, so they are kept from the trimming a typed name gets.
    const std::string kept = arg[0] == ' ' ? std::string("./") + arg : std::string(arg);
    const char* slash = std::strrchr(arg, '/');
    const char* base = slash ? slash + 1 : arg;
    const bool resolved = resolve_name(kept.c_str(), slot.path, slot.name);
    if (resolved && std::strcmp(slot.name, "LST:") != 0) {
        std::snprintf(slot.name, sizeof slot.name, "%s", base);
    }
    if (!resolved || std::strlen(base) >= sizeof slot.name) {
        // Completed against the browsing directory it would not fit a path.
        slot.path[0] = '\0';
        slot.name[0] = '\0';
        show_disk_error(kInvalidName);
        return 0;
    }
    if (slot.path[0] != '\0') {
        char dir[kPathMax];
        std::snprintf(dir, sizeof dir, "%s", slot.path);
        const size_t n = std::strlen(dir);
        // One trailing "/" goes, but the root stays the root.
        if (n > 1 && dir[n - 1] == '/') dir[n - 1] = '\0';
        std::snprintf(paths.browse_dir, sizeof paths.browse_dir, "%s", dir);
    }
    return 1;
}
