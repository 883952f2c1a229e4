// Running user programs and the shell. Before a child runs, the memory block
// is packed: the save stack and the stored data up to text_end move down over
// the swap buffer and the pending buffer, and the slots above the current one
// follow them; afterwards everything moves
// back, so every byte and every position is as it was. Messages wait until
// the block is unpacked: an error box saves the cells it covers on the save
// stack, whose bytes lie elsewhere while the block is packed.
#include "dos/run.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "editor/editor.h"
#include "editor/other_file.h"
#include "platform/memory.h"
#include "platform/process.h"
#include "platform/report.h"
#include "platform/screen.h"
#include "platform/terminal.h"
#include "settings/setup_values.h"
#include "store/save.h"
#include "store/swap.h"
#include "ui/field.h"
#include "ui/menu.h"
#include "ui/video.h"
#include "ui/window.h"

namespace {
DosState g_dos;

constexpr int kRunFailed = -1;

uint32_t packed_base() {
    const StoreState& s = store_state();
    return s.swap_buffer;
}

// Only the slots above the current one move; the positions of the others
// point at bytes that come back to the same addresses.
void shift_slots_above(int64_t delta) {
    StoreState& s = store_state();
    for (int k = s.current_slot + 1; k <= s.last_slot; ++k) {
        for (TextPos& p : s.slots[k].positions) {
            if (p.paged || p.addr == 0) continue;
            p.addr = static_cast<uint32_t>(p.addr + delta);
        }
    }
}

// A signal came while the child runs: the rescue of unsaved files and the
// repaint need the block as it was.
void answer_signal() {
    unpack_memory(g_dos.pack);
    term_service_signals();  // returns only when the editor goes on
    g_dos.pack = pack_memory();
}

// The shell gets the terminal's normal screen, hint written there first; a
// user program writes on the editor's screen from its cursor, and what it
// wrote stays there until the caller repaints. The terminal changes hands
// while the block is unpacked: a write the terminal does not take may end
// the program, and its rescue needs the block.
enum class Screen : uint8_t { normal, ours };

int run_child(const char* path, char* const argv[], bool search_path, int* error, const char* hint,
              Screen screen) {
    if (screen == Screen::ours) {
        screen_hand_over();
        term_lend();
    } else {
        term_suspend();
        if (hint) term_write(hint, std::strlen(hint));
    }
    g_dos.pack = pack_memory();
    const int r = run_program(path, argv, search_path, error, answer_signal);
    unpack_memory(g_dos.pack);
    if (screen == Screen::ours) {
        term_take_back();
        screen_overdrawn();
    } else {
        term_resume();
    }
    return r;
}

// ---- the shell ------------------------------------------------------------

const char* shell_command() {
    for (const char* name : {"COMSPEC", "SHELL"}) {
        const char* value = std::getenv(name);
        if (value && *value) return value;
    }
    return "/bin/sh";
}

const char* shell_error(int code) {
    switch (code) {
        case kRunNotFound:
            return "Can't find COMMAND.COM";
        case kRunNotExecutable:
            return "COMMAND.COM is invalid";
        case kRunNoMemory:
            return "Not enough memory";
        default:
            return nullptr;
    }
}

// The exact path first; then its last part on the PATH, so that a shell that
// has moved (or is named without a directory) is still found by its name.
int run_shell(int* error) {
    char command[kPathMax];
    std::snprintf(command, sizeof command, "%s", shell_command());
    char* argv[] = {command, nullptr};
    int r =
        run_child(command, argv, false, error, "Type \"exit\" to return to TOQ\n", Screen::normal);
    const char* slash = std::strrchr(command, '/');
    char name[kPathMax];
    std::snprintf(name, sizeof name, "%s", slash ? slash + 1 : command);
    if (r == kRunFailed && name[0]) {
        argv[0] = name;
        r = run_child(name, argv, true, error, nullptr, Screen::normal);
    }
    return r;
}

// ---- eXecute ----------------------------------------------------------------

constexpr int kItemsText = kUserPrograms * 14 + 1;

// The prompts of the entries in use, up to the first free one.
int program_items(char (&items)[kItemsText]) {
    int n = 0, used = 0;
    items[0] = '\0';
    for (const UserProgram& p : setup().programs) {
        if (p.prompt[0] == '\0') break;
        used += std::snprintf(items + used, sizeof items - used, "%s%.*s", n ? "," : "",
                              static_cast<int>(sizeof p.prompt), p.prompt);
        ++n;
    }
    return n;
}

const char* program_error(int code) {
    switch (code) {
        case kRunNotFound:
            return "Can't find program";
        case kRunNotExecutable:
            return "Can't execute program";
        case kRunNoMemory:
            return "Not enough memory";
        default:
            return nullptr;
    }
}

void current_file_path(char (&file)[kPathMax]) {
    const FileSlot& slot = store_state().slots[store_state().current_slot];
    if (!join_path(file, slot.path, slot.name)) file[0] = '\0';
}

// The argument line, edited in place after the program path on row 6;
// false for Esc.
bool edit_arguments(Window* frame, const char* path, char* arguments) {
    const int width = std::max(1, kArgumentColumns - static_cast<int>(std::strlen(path)));
    char file[kPathMax];
    current_file_path(file);
    std::snprintf(arguments, kArgumentText + 1, "%s", file);
    wprint(frame, 4, 1, "Memory available: %dK", static_cast<int>(memory_available_kb()));
    wprint(frame, 6, 1, "%s ", path);
    return edit_wide_field(frame, width, kArgumentText, arguments, false) == 1;
}

void run_user_program(View& v, Window* frame, char* path, char* arguments) {
    wprint(frame, 2, 1, "Saving . . . ");
    clear_to_line_end(frame);
    (void)save_file(&v);  // a failed save has had its message; the program runs anyway
    wprint(frame, 0, 0, "   Processing . . . ");
    window_goto(frame, 8, 1);

    char file[kPathMax];
    current_file_path(file);
    char* argv[kMaxArguments + 2] = {path};
    split_arguments(arguments, file, argv, kMaxArguments + 2);
    int error = 0;
    const int r = run_child(path, argv, true, &error, nullptr, Screen::ours);
    const char* text = r == kRunFailed ? program_error(error) : nullptr;
    if (text) report_error(text);
}

// The first place where whole stands in text as one word: at the start or
// after a blank, and before a blank or the end.
char* find_whole(char* text, const char* whole) {
    const size_t n = std::strlen(whole);
    if (n == 0) return nullptr;
    for (char* p = std::strstr(text, whole); p; p = std::strstr(p + 1, whole)) {
        if ((p == text || p[-1] == ' ') && (p[n] == '\0' || p[n] == ' ')) return p;
    }
    return nullptr;
}

// The after-run menu: 1 continue, 2 main menu, 3 exit (Esc continues).
int after_run_choice() {
    Window* menu = nullptr;
    const int choice = popup_menu(3, 0, "EXECUTE USER", "",
                                  "Continue editing,Main menu,Exit TOQ,Help", 'C', 'U', &menu);
    close_windows_to(menu);
    return choice;
}

}  // namespace

DosState& dos_state() {
    return g_dos;
}

void reset_dos() {
    g_dos = DosState{};
}

uint32_t memory_available_kb() {
    const StoreState& s = store_state();
    const uint64_t bytes = static_cast<uint64_t>(s.swap_buffer_size) + 1024 + room_after_current();
    return static_cast<uint32_t>(bytes / 1024);
}

PackRecord pack_memory() {
    StoreState& s = store_state();
    PackRecord r;
    const uint32_t f = packed_base();
    const uint32_t limit = current_limit();
    r.lower = byte_distance(s.save_stack, s.text_end) + 1;
    copy_ascending(s.save_stack, f, r.lower);
    if (limit != s.area_end) {
        const uint32_t o = byte_distance(f + r.lower, limit);
        r.upper = byte_distance(limit, s.area_end);
        copy_ascending(limit + 1, f + r.lower, r.upper);
        shift_slots_above(-(static_cast<int64_t>(o) + 1));
    }
    shrink_memory(f + r.lower + r.upper - 1);
    g_dos.packed = true;
    return r;
}

void unpack_memory(const PackRecord& r) {
    StoreState& s = store_state();
    uint32_t last = 0;
    regrow_memory(&last);
    s.area_end = last;
    const uint32_t f = packed_base();
    if (r.upper > 0) {
        const uint32_t g = byte_distance(f + r.lower + r.upper, s.area_end);
        copy_descending(f + r.lower, s.area_end - r.upper + 1, r.upper);
        shift_slots_above(static_cast<int64_t>(g) + 1);
    }
    copy_descending(f, s.save_stack, r.lower);
    g_dos.packed = false;
}

int split_arguments(char* text, const char* whole, char* argv[], int capacity) {
    char* kept = whole ? find_whole(text, whole) : nullptr;
    const size_t kept_length = kept ? std::strlen(whole) : 0;
    int n = 1;
    char* p = text;
    while (n < capacity - 1) {
        while (*p == ' ' && p != kept) *p++ = '\0';
        if (!*p) break;
        argv[n++] = p;
        if (p == kept) {
            p += kept_length;
        } else {
            while (*p && *p != ' ') ++p;
        }
    }
    *p = '\0';  // words left over for want of room do not run on into the last
    argv[n] = nullptr;
    return n;
}

void dos_shell() {
    Window* frame = editor().frame;
    save_screen(frame);
    wprint(frame, 1, 1, "Type \"exit\" to return to TOQ");
    clear_to_window_end(frame);
    window_goto(frame, 2, 1);
    int error = 0;
    const int r = run_shell(&error);
    make_current_resident();
    const char* text = r == kRunFailed ? shell_error(error) : nullptr;
    if (text) report_error(text);
    restore_screen(frame);
}

void execute_user_program(View& v, int16_t* loop_exit, int16_t* program_exit) {
    *loop_exit = 0;
    *program_exit = 0;
    char items[kItemsText];
    if (program_items(items) == 0) {
        report_message(kMsgNoUserPrograms);
        return;
    }
    Window* menu = nullptr;
    const int k = popup_menu(3, 0, "EXECUTE USER", "<Esc> to exit", items, ' ', ' ', &menu);
    close_windows_to(menu);
    if (k == 0) return;

    Window* frame = editor().frame;
    char path[sizeof(UserProgram::path) + 1] = {};
    std::memcpy(path, setup().programs[k - 1].path, sizeof(UserProgram::path));
    save_screen(frame);
    window_goto(frame, 4, 1);
    clear_to_window_end(frame);
    char arguments[kArgumentText + 1];
    if (!edit_arguments(frame, path, arguments)) {
        restore_screen(frame);
        return;
    }
    run_user_program(v, frame, path, arguments);
    // The menu goes over the program's output; the repaint comes after it.
    const int choice = after_run_choice();
    restore_screen(frame);
    screen_invalidate();
    if (choice == 2 || choice == 3) {
        *loop_exit = static_cast<int16_t>(close_file_in_windows(v));
        if (choice == 3) *program_exit = *loop_exit;
    }
}

void dos_command(View&, int) {
    dos_shell();
}

void execute_command(View& v, int) {
    EditorState& e = editor();
    int16_t ignored = 0;
    execute_user_program(v, &e.loop_exit, e.program_exit ? e.program_exit : &ignored);
}
