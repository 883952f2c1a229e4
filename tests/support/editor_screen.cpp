// The editor screen fixture: a scratch directory, every unit reset, the
// program's own start-up, scripted keys.
#include "editor_screen.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "app/loop.h"
#include "app/reset.h"
#include "app/startup.h"
#include "commands/locate.h"
#include "editor/editor.h"
#include "editor/status_line.h"
#include "key_script.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/memory.h"
#include "platform/report.h"
#include "platform/screen.h"
#include "screen_text.h"
#include "settings/setup_values.h"
#include "store/check.h"
#include "store/store.h"
#include "store/swap.h"
#include "ui/chooser.h"
#include "ui/help.h"
#include "ui/help_hook.h"
#include "ui/keys.h"
#include "ui/menu.h"
#include "ui/video.h"
#include "ui/window.h"

namespace fs = std::filesystem;

// Runs the editor inside a throwaway directory and drives it with scripted keys. SetUp creates and
// enters the directory, resets the units and writes TOQ.CFG; a test then calls start and passes a
// script to edit or run_main_menu. The hook that reset_units installs checks the store at key
// waits, and TearDown checks it once more before anything is reset or deleted. Afterwards cells
// and attr_at read the grid by 1-based positions.
std::vector<uint16_t> operator+(std::vector<uint16_t> a, const std::vector<uint16_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

void take_screen_then_text(int& stage, void (*take_screen)(), std::string& text,
                           std::initializer_list<KeyCode> leave) {
    EditorScreenTest::check_live_store("at a key wait", true);
    // Nothing happens while scripted keys remain. The single Esc handed over at stage 0 makes the
    // count non-zero again, so stage 1 waits until that Esc has been read.
    if (stage == 2 || keyboard_script_left() != 0) return;
    if (stage++ == 0) {
        take_screen();
        keyboard_use_script(script_keys({KEY_ESC}));
        return;
    }
    text = slot_text(store_state().current_slot);
    keyboard_use_script(script_keys(leave));
}

void EditorScreenTest::SetUp() {
    char cwd[PATH_MAX];
    old_cwd_ = getcwd(cwd, sizeof cwd) ? cwd : "/";
    // mkdtemp overwrites the X's in place, so this must be a writable array and not a pointer to a
    // literal.
    char tmpl[] = "/tmp/toq_editor_XXXXXX";
    char* made = mkdtemp(tmpl);
    ASSERT_NE(made, nullptr);
    dir_ = std::string(made) + "/";
    ASSERT_EQ(chdir(made), 0);
    setenv("TOQ", made, 1);
    // The reset must precede write_config, which saves whatever setup() holds at that moment.
    reset_units();
    write_config();
}

void EditorScreenTest::TearDown() {
    // The check has to come before the reset, which would leave no text to examine.
    check_live_store("at the end of the test");
    reset_units();
    unsetenv("TOQ");
    if (chdir(old_cwd_.c_str()) != 0) ADD_FAILURE() << "cannot go back to " << old_cwd_;
    std::error_code ec;
    fs::remove_all(dir_, ec);
}

void EditorScreenTest::reset_units() {
    reset_all_units();
    screen_reset_marked();
    keyboard_use_script({});
    keyboard_set_script_hook([] { check_live_store("at a key wait", true); });
}

// A text the editor works on, with its edit window open, must be whole (a
// load still running and a loop that has ended hold none). A command waiting
// for a key (erase mode, the drop-down insert, a question) may hold tracked
// local positions; every other invariant holds all the same.
void EditorScreenTest::check_live_store(const char* when, bool in_command) {
    if (!view_window(editor().view) || !is_set(cur_pos(kTop))) return;
    StoreState& s = store_state();
    const int locals = s.local_count;
    // The count is hidden only while check_store runs and is put back before the result is
    // reported, because the waiting command still needs its tracked positions.
    if (in_command) s.local_count = 0;
    std::string why;
    const bool whole = check_store(&why);
    s.local_count = locals;
    EXPECT_TRUE(whole) << "store " << when << ": " << why;
}

void EditorScreenTest::start() {
    ASSERT_TRUE(start_editor(nullptr));
}

void EditorScreenTest::write_config() {
    // The version goes low byte first: 0x0102 would be written as 02 01. The braces build the
    // string from two chars, so a zero byte is kept.
    std::string bytes = {static_cast<char>(kSetupVersion & 0xFF),
                         static_cast<char>(kSetupVersion >> 8)};
    bytes.append(reinterpret_cast<const char*>(&setup()), sizeof(SetupValues));
    write_file("TOQ.CFG", bytes);
}

int EditorScreenTest::edit(const std::string& name, const std::vector<uint16_t>& keys) {
    FileSlot& slot = store_state().slots[store_state().current_slot];
    std::snprintf(slot.path, sizeof slot.path, "%s", dir_.c_str());
    std::snprintf(slot.name, sizeof slot.name, "%s", name.c_str());
    keyboard_use_script(keys);
    int16_t program_exit = 0;
    editing_loop(nullptr, &program_exit);
    return program_exit;
}

void EditorScreenTest::run_main_menu(const std::vector<std::string>& args,
                                     const std::vector<uint16_t>& keys) {
    // argv points into these strings, so owned must be complete before the pointers are taken and
    // must outlive main_menu. One argument gives argc 2 and three argv entries, the last null.
    std::vector<std::string> owned = {"toq"};
    owned.insert(owned.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : owned) argv.push_back(a.data());
    argv.push_back(nullptr);
    keyboard_use_script(keys);
    main_menu(static_cast<int>(owned.size()), argv.data());
}

std::string EditorScreenTest::cells(int row, int col, int count) {
    std::string out;
    for (int c = col; c < col + count; ++c) {
        // Converts to the grid's 0-based indices: cells(1, 5, 3) reads grid row 0, columns 4 to 6.
        const Cell* cell = screen_cell(row - 1, c - 1);
        out += cell ? cell_text(*cell) : "?";
    }
    return out;
}

uint8_t EditorScreenTest::attr_at(int row, int col) {
    const Cell* cell = screen_cell(row - 1, col - 1);
    // A position without a cell gives 0, the same as a cell whose attribute is 0.
    return cell ? cell->attr : 0;
}
