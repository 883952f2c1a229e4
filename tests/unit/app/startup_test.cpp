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

// The fixture adds nothing to EditorScreenTest and just gives the suite its name. The tests append
// file names straight to dir_, so dir_ has to end in a separator.
class StartupTest : public EditorScreenTest {};

// The low byte comes first: 403 is 0x193 and gives the bytes 93 01. The "one byte" case further
// down, \x93, is therefore the first half of this version number.
std::string version_bytes(uint16_t v) {
    return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}

// The mode set of start-up keeps the grid's marker, so the only paint is the
// main frame's clear: every cell blank in its Normal attribute.
TEST_F(StartupTest, StartUpPaintsTheMainFrameOnly) {
    start();
    // Row texts come without their trailing blanks, so a blank row equals the empty string.
    // Attributes are compared as runs, hexadecimal value times number of cells.
    EXPECT_EQ(screen_rows_text(), std::vector<std::string>(25, ""));
    for (int r = 1; r <= 25; ++r) EXPECT_EQ(screen_row_attrs(r), "1F*80") << "row " << r;
}

// The settings are written out and then reset in memory, so the values checked after start() must
// have been read back from the file.
TEST_F(StartupTest, SettingsOfTheFileAreInForceAfterStartUp) {
    setup().default_mode = 1;
    setup().cursor_type = 0;
    setup().ega_43 = 1;
    setup().colours[kClassMainEdit][kBackground] = 4;
    write_config();
    reset_setup();
    set_stand_in_terminal(43, 80);  // the terminal decides the rows, not "ega 43 line"
    start();

    EXPECT_EQ(editor().insert_mode, 1);
    EXPECT_EQ(setup().ega_43, 1);
    EXPECT_EQ(video_state().screen_rows, 43);
    EXPECT_EQ(screen_state().shape, CursorShape::underline);
    const Window* frame = editor().frame;
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->inner_rows, 43);
    EXPECT_EQ(frame->inner_cols, 80);
    // The file's background 4 is the high digit. The foreground F was not changed and is the same
    // one that shows as 1F with the built-in colours.
    EXPECT_EQ(frame->attr_current, 0x4F);  // Normal of the file's "Main edit" colours
    EXPECT_EQ(window_pool().top_window, frame);
    EXPECT_TRUE(report_state().errors.empty());
    // browse_dir is held without the closing separator that dir_ carries, hence the one character
    // cut off.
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
    // A margin of 40 differs from the built-in 65, so this one field tells whether the block in
    // the file was taken or ignored.
    SetupValues changed = setup_defaults();
    changed.right_margin = 40;
    // The length is passed explicitly because the raw bytes of the struct may contain zeros. The
    // file's block is the memory image of SetupValues, so its layout matters here.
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
        // Each case needs a fresh state: the check for exactly one message would also count a
        // message left by the case before, and a margin of 40 could linger.
        reset_units();
        std::remove((dir_ + "TOQ.CFG").c_str());
        if (c.present) write_file("TOQ.CFG", c.bytes);
        // start() is not used here, so the screen has to be set up by hand before load_setup
        // creates the main frame.
        video_init();
        // load_setup returns true for a missing or damaged file too; the failure shows in the
        // recorded message and not in the result.
        ASSERT_TRUE(load_setup(nullptr));
        if (c.message) {
            ASSERT_EQ(report_state().errors.size(), 1u);
            EXPECT_EQ(report_state().errors[0], c.message);
            // In the "old version" case the file holds a complete block with 40 in it, so 65 shows
            // that the version is checked before the block is put in force.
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
    // Ten bytes reach far enough to cover default_mode but stop before right_margin. That is why
    // the first arrives as 1 while the second stays at 65 instead of 40. Moving either field in
    // SetupValues can break this test.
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
    // The 'x' is a sentinel: one key left over means that the Esc was consumed and that the menu
    // asked for nothing more.
    run_main_menu({}, script_keys({KEY_ESC, 'x'}));
    EXPECT_EQ(keyboard_script_left(), 1);  // nothing after the Esc was read
    // One entry for each of the 25 rows. The box fills rows 3 to 9, and the six items stand on
    // every second row from 12 to 22.
    const std::vector<std::string> screen = {
        "",
        "",
        "        ╔══════════════════════════════════════════════════════════════╗",
        "        ║                  TOQ (r) Text Editor,  V 5.02                ║",
        "        ║  A full-screen editor for plain ASCII text, in a terminal    ║",
        "        ║             Written by the TOQ project, free to use          ║",
        "        ║                                                              ║",
        "        ║ Pick an item by its number, or with the bar and Enter        ║",
        "        ╚══════════════════════════════════════════════════════════════╝",
        "",
        "",
        "                              1. Edit a file",
        "",
        "                              2. Print a file",
        "",
        "                              3. TOQ setup menu",
        "",
        "                              4. TOQ Ordering Info",
        "",
        "                              5. Help",
        "",
        "                              6. Exit TOQ",
        "",
        "",
        "",
    };
    EXPECT_EQ(screen_rows_text(), screen);
    // The box in the Menus class's Border, its title in that class's Normal.
    EXPECT_EQ(screen_row_attrs(3), "1B*8 70*64 1B*8");
    // The runs add up to the 80 columns: 8 outside, 19 for the border and 18 blanks, 28 for the
    // title, 17 for 16 blanks and the border, 8 outside.
    EXPECT_EQ(screen_row_attrs(4), "1B*8 70*19 71*28 70*17 1B*8");
}

TEST_F(StartupTest, MenuExitsAndItemsThatComeBack) {
    struct Case {
        const char* what;
        std::vector<uint16_t> keys;
        int left;  // keys not read when the menu ended
    };
    // Where an item is given up, the first Esc leaves the item and the second leaves the menu. Had
    // the first one ended the menu as well, two keys would be left instead of one; had the menu
    // gone on after the second, the 'x' would have been read.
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
    // show_info_page takes no keys of its own, so the script is installed beforehand. The page
    // uses up the 'x' and leaves the 'y'.
    keyboard_use_script(script_keys({'x', 'y'}));
    show_info_page();
    EXPECT_EQ(keyboard_script_left(), 1);
    const std::vector<std::string> screen = {
        "╔═════════════════════════════════╡ About TOQ ╞════════════════════════════════╗",
        "║                                                                              ║",
        "║  TOQ is a full-screen editor for plain ASCII text files.                     ║",
        "║                                                                              ║",
        "║  It keeps the bytes of a file exactly as they are: line ends, tabs and       ║",
        "║  control codes stay as they were, and a file larger than memory is paged     ║",
        "║  to a swap file, so any size can be edited.                                  ║",
        "║                                                                              ║",
        "║  While editing, row 1 lists the commands: press Alt and the highlighted      ║",
        "║  letter (Alt-N shows the second list). Row 2 shows the line, the column,     ║",
        "║  the typing mode and the size of the text.                                   ║",
        "║                                                                              ║",
        "║  Alt-Q saves or abandons the file; Alt-H gives help on every command.        ║",
        "║  The settings are kept in TOQ.CFG and changed in the setup menu.             ║",
        "║                                                                              ║",
        "║  TOQ is free software: use it, copy it and share it.                         ║",
        "║                                                                              ║",
        "║                                                                              ║",
        "║                                                                              ║",
        "║                                                                              ║",
        "║                                                                              ║",
        "║                                                                              ║",
        "║                                                                              ║",
        "║                                                                              ║",
        "╚═════════════════════════════════╡ <any key> ╞════════════════════════════════╝",
    };
    // The rows are read after the call has returned, so releasing the window must leave its text
    // in the screen cells.
    EXPECT_EQ(screen_rows_text(), screen);
    EXPECT_EQ(window_pool().top_window, editor().frame);  // the page's window is released
}

TEST_F(StartupTest, CommandLineFile) {
    start();
    FileSlot& slot = store_state().slots[0];
    // argv elements point to writable characters, so the program name is an array and each
    // argument is copied into a string before its data() is passed.
    char prog[] = "toq";
    struct Case {
        const char* arg;
        // An empty string here already means the scratch directory itself, so a slot path that
        // must be empty needs a mark of its own. The printer names give such a path: they match in
        // either case, with or without the colon, and with a trailing blank, which a file name
        // would keep.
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
        // Without this, the browse directory and kept name checked below could be those of the
        // preceding case.
        reset_paths();
        std::string arg = c.arg;
        char* argv[] = {prog, arg.data(), nullptr};
        ASSERT_EQ(command_line_file(2, argv), 1);
        EXPECT_STREQ(slot.name, c.name);
        if (std::string(c.path) == "-") {
            EXPECT_STREQ(slot.path, "");
        } else {
            EXPECT_EQ(slot.path, dir_ + c.path);
            // The browse directory is the slot's path less its final separator:
            // "sub/Notes.Text.md" gives dir_ + "sub/" in the slot and dir_ + "sub" here.
            std::string browse = slot.path;
            browse.pop_back();
            EXPECT_EQ(path_state().browse_dir, browse);
        }
        // The kept name is the argument as typed, even for a printer: "prn" is kept although the
        // slot's name has become "LST:".
        EXPECT_STREQ(path_state().kept_name, c.arg);  // "file name keep" is keep
    }
    char* only[] = {prog, nullptr};
    // The result is 1 when a file was named and 0 when the program name stands alone.
    EXPECT_EQ(command_line_file(1, only), 0);

    // The paths are reset after the switch is turned off, since the last case left "prn " as the
    // kept name and the check below expects it empty.
    setup().file_name_keep = 0;
    reset_paths();
    std::string arg = "other.txt";
    char* argv[] = {prog, arg.data(), nullptr};
    ASSERT_EQ(command_line_file(2, argv), 1);
    EXPECT_STREQ(path_state().kept_name, "");
}

}  // namespace
