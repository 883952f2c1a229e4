// Start-up and the main menu: load_setup's effects and messages, the banner,
// the menu's items and exits, the information page, the command-line file.
#include "app/startup.h"

#include <gtest/gtest.h>

#include <string>

#include "editor/editor.h"
#include "editor_screen.h"
#include "key_script.h"
#include "platform/keyboard.h"
#include "platform/report.h"
#include "platform/screen.h"
#include "screen_text.h"
#include "settings/setup_values.h"
#include "store/store.h"
#include "ui/chooser.h"
#include "ui/keycodes.h"
#include "ui/video.h"
#include "ui/window.h"

namespace {

class StartupTest : public EditorScreenTest {};

std::string version_bytes(uint16_t v) {
    return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}

TEST_F(StartupTest, SettingsOfTheFileAreInForceAfterStartUp) {
    setup().default_mode = 1;
    setup().cursor_type = 0;
    setup().ega_43 = 1;
    setup().colours[kClassMainEdit][kBackground] = 4;
    write_config();
    reset_setup();
    video_state().headless_ega = true;
    start();

    EXPECT_EQ(editor().insert_mode, 1);
    EXPECT_EQ(video_state().screen_rows, 43);
    EXPECT_EQ(screen_state().shape, CursorShape::underline);
    const Window* frame = editor().frame;
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->inner_rows, 43);
    EXPECT_EQ(frame->inner_cols, 80);
    EXPECT_EQ(frame->attr_current, 0x4F);  // Normal of the file's "Main edit" colours
    EXPECT_EQ(window_pool().top_window, frame);
    EXPECT_TRUE(report_state().errors.empty());
    EXPECT_EQ(path_state().browse_dir, dir_.substr(0, dir_.size() - 1));
    EXPECT_STREQ(path_state().mask, "*.*");
}

// load_setup itself, with the messages recorded instead of boxed.
TEST_F(StartupTest, DamagedConfigFilesGiveTheirMessageAndTheDefaults) {
    struct Case {
        const char* what;
        bool present;
        std::string bytes;
        const char* message;  // nullptr: none
    };
    SetupValues changed = setup_defaults();
    changed.right_margin = 40;
    const std::string block(reinterpret_cast<const char*>(&changed), sizeof changed);
    const Case cases[] = {
        {"missing", false, "", "Can't open TOQ.CFG"},
        {"empty", true, "", "error reading TOQ.CFG"},
        {"one byte", true, "\x93", "error reading TOQ.CFG"},
        {"version only", true, version_bytes(403), "error reading TOQ.CFG"},
        {"old version", true, version_bytes(402) + block,
         "Old TOQ.CFG is incompatable. Use Setup to make a new one."},
        {"whole", true, version_bytes(403) + block, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset_units();
        std::remove((dir_ + "TOQ.CFG").c_str());
        if (c.present) write_file("TOQ.CFG", c.bytes);
        video_init();
        ASSERT_TRUE(load_setup(nullptr));
        if (c.message) {
            ASSERT_EQ(report_state().errors.size(), 1u);
            EXPECT_EQ(report_state().errors[0], c.message);
            EXPECT_EQ(setup().right_margin, 65);
        } else {
            EXPECT_TRUE(report_state().errors.empty());
            EXPECT_EQ(setup().right_margin, 40);
        }
        EXPECT_NE(editor().frame, nullptr);  // start-up goes on
    }
}

// A short block fills the settings from its start; the rest stay built in.
TEST_F(StartupTest, ShortConfigFileFillsFromItsStart) {
    SetupValues changed = setup_defaults();
    changed.default_mode = 1;
    changed.right_margin = 40;
    std::string bytes = version_bytes(403);
    bytes.append(reinterpret_cast<const char*>(&changed), 10);
    write_file("TOQ.CFG", bytes);
    video_init();
    ASSERT_TRUE(load_setup(nullptr));
    EXPECT_TRUE(report_state().errors.empty());
    EXPECT_EQ(setup().default_mode, 1);
    EXPECT_EQ(editor().insert_mode, 1);
    EXPECT_EQ(setup().right_margin, 65);
}

TEST_F(StartupTest, BannerAndMenuThenEscEndsAtOnce) {
    start();
    run_main_menu({}, script_keys({KEY_ESC, 'x'}));
    EXPECT_EQ(keyboard_script_left(), 1);  // nothing after the Esc was read
    EXPECT_EQ(cells(3, 9, 3), "╔══");
    EXPECT_EQ(cells(9, 70, 3), "══╝");
    EXPECT_EQ(cells(5, 9, 1), "║");
    EXPECT_EQ(cells(5, 72, 1), "║");
    EXPECT_EQ(cells(4, 28, 28), "TOQ (r) Text Editor,  V 5.02");
    EXPECT_EQ(attr_at(4, 28), 0x71);  // the Menus class's Normal
    EXPECT_EQ(attr_at(3, 9), 0x70);   // its Border
    EXPECT_EQ(cells(12, 31, 14), "1. Edit a file");
    EXPECT_EQ(cells(22, 31, 12), "6. Exit TOQ ");
    EXPECT_EQ(screen_row_text(2), "");
}

TEST_F(StartupTest, MenuExitsAndItemsThatComeBack) {
    struct Case {
        const char* what;
        std::vector<uint16_t> keys;
        int left;  // keys not read when the menu ended
    };
    const Case cases[] = {
        {"item 6", script_keys({'6', 'x'}), 1},
        {"bar to item 6", script_keys({KEY_END, KEY_ENTER, 'x'}), 1},
        {"help never leaves", script_keys({'5', ' ', 'H', ' ', KEY_ESC, 'x'}),
         1},  // no help file: a box
        {"print given up", script_keys({'2', KEY_ESC, KEY_ESC, 'x'}), 1},
        {"setup left", script_keys({'3', KEY_ESC, KEY_ESC, 'x'}), 1},
        {"edit given up", script_keys({'1', KEY_ESC, KEY_ESC, 'x'}), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset_units();
        start();
        run_main_menu({}, c.keys);
        EXPECT_EQ(keyboard_script_left(), c.left);
    }
}

TEST_F(StartupTest, InformationPageWaitsForOneKey) {
    start();
    keyboard_use_script(script_keys({'x', 'y'}));
    show_info_page();
    EXPECT_EQ(keyboard_script_left(), 1);
    EXPECT_NE(screen_row_text(1).find("About TOQ"), std::string::npos);
    EXPECT_EQ(cells(3, 4, 15), "TOQ is a full-s");
    EXPECT_EQ(window_pool().top_window, editor().frame);  // the page's window is released
}

TEST_F(StartupTest, CommandLineFile) {
    start();
    FileSlot& slot = store_state().slots[0];
    char prog[] = "toq";
    struct Case {
        const char* arg;
        const char* path;  // relative to the scratch directory, "-" for empty
        const char* name;
    } cases[] = {
        {"prn", "-", "LST:"},
        {"PRN:", "-", "LST:"},
        {"Lst:", "-", "LST:"},
        {"notes.txt", "", "notes.txt"},
        {"sub/Notes.Text.md", "sub/", "Notes.Text.md"},
        {" lead.txt", "./", " lead.txt"},  // a name is kept exactly
        {"sub/ both ", "sub/", " both "},
        {"prn ", "-", "LST:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arg);
        reset_paths();
        std::string arg = c.arg;
        char* argv[] = {prog, arg.data(), nullptr};
        ASSERT_EQ(command_line_file(2, argv), 1);
        EXPECT_STREQ(slot.name, c.name);
        if (std::string(c.path) == "-") {
            EXPECT_STREQ(slot.path, "");
        } else {
            EXPECT_EQ(slot.path, dir_ + c.path);
            std::string browse = slot.path;
            browse.pop_back();
            EXPECT_EQ(path_state().browse_dir, browse);
        }
        EXPECT_STREQ(path_state().kept_name, c.arg);  // "file name keep" is keep
    }
    char* only[] = {prog, nullptr};
    EXPECT_EQ(command_line_file(1, only), 0);

    setup().file_name_keep = 0;
    reset_paths();
    std::string arg = "other.txt";
    char* argv[] = {prog, arg.data(), nullptr};
    ASSERT_EQ(command_line_file(2, argv), 1);
    EXPECT_STREQ(path_state().kept_name, "");
}

}  // namespace
