// The Quit menu with one file: each item's effect on the file, the loop and
// the program, the boxes it shows, and a failed save that keeps the file open.
#include "editor/quit.h"

#include <gtest/gtest.h>

#include <string>

#include "editor/editor.h"
#include "editor_screen.h"
#include "key_script.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "screen_text.h"
#include "settings/setup_values.h"
#include "store/store.h"
#include "ui/keycodes.h"
#include "ui/window.h"

namespace {

constexpr const char* kText = "one\r\ntwo\r\nthree";
// The text after an "x" typed over its first letter, saved without a Ctrl-Z
// as it had none.
constexpr const char* kSaved = "xne\r\ntwo\r\nthree";

class QuitTest : public EditorScreenTest {
   protected:
    void SetUp() override {
        EditorScreenTest::SetUp();
        start();
        write_file("notes.txt", kText);
    }
    // Makes the first write of the next save fail, after the pieces the
    // loading of notes.txt takes (counted on a run that abandons it).
    void fail_first_save_write() {
        const auto pieces = [] { return files_state().read_pieces + files_state().write_pieces; };
        const uint32_t before = pieces();
        edit("notes.txt", script_keys({KEY_ALT_Q, 'A'}));
        files_fail_io_after(static_cast<int>(pieces() - before) + 1);
    }
};

TEST_F(QuitTest, SaveWritesTheBytesAndLandsInTheMainMenu) {
    run_main_menu({"notes.txt"}, script_keys({'x', KEY_ALT_Q, 'S', KEY_ESC, 'x'}));
    EXPECT_EQ(read_file("notes.txt"), kSaved);
    EXPECT_EQ(read_file("notes.txt.BAK"), kText);  // "make BAK files" is yes
    EXPECT_EQ(keyboard_script_left(), 1);      // the menu took the Esc
    EXPECT_EQ(screen_row_text(4),
              "        ║                  TOQ (r) Text Editor,  V 5.02                ║");
}

TEST_F(QuitTest, AbandonLeavesTheFileAndLandsInTheMainMenu) {
    run_main_menu({"notes.txt"}, script_keys({KEY_ALT_Q, 'A', KEY_ESC, 'x'}));
    EXPECT_EQ(read_file("notes.txt"), kText);
    EXPECT_FALSE(file_exists("notes.txt.BAK"));
    EXPECT_EQ(keyboard_script_left(), 1);
}

TEST_F(QuitTest, KeepAndExitSavesAndEndsTheProgram) {
    run_main_menu({"notes.txt"}, script_keys({'x', KEY_ALT_Q, 'K', '4', 'x'}));
    EXPECT_EQ(read_file("notes.txt"), kSaved);
    EXPECT_EQ(keyboard_script_left(), 2);                                   // no main menu after it
    EXPECT_EQ(screen_row_text(14), std::string(33, ' ') + "Keeping File");  // window row 11 of 22
}

TEST_F(QuitTest, WriteAndContinueSavesAndKeepsEditing) {
    EXPECT_EQ(edit("notes.txt", script_keys({'x', KEY_ALT_Q, 'W', KEY_ALT_Q, 'A'})), 0);
    EXPECT_EQ(read_file("notes.txt"), kSaved);
    EXPECT_EQ(window_pool().top_window, editor().frame);  // box and menu closed
}

TEST_F(QuitTest, EscAndHelpShowTheMenuAgainWithNothingChanged) {
    // No help file: the help key's message box takes the blank.
    EXPECT_EQ(edit("notes.txt", script_keys({KEY_ALT_Q, KEY_ESC, KEY_ALT_Q, 'H', ' ', KEY_ESC,
                                             KEY_ALT_Q, 'A', 'x'})),
              0);
    EXPECT_EQ(read_file("notes.txt"), kText);
    EXPECT_EQ(keyboard_script_left(), 1);
}

// A paste while the menu is up would choose its items ("a paste" begins with
// Abandon): it is refused with a beep, and the menu still waits for a key.
TEST_F(QuitTest, APasteIntoTheMenuChoosesNothing) {
    keyboard_script_paste("a paste");
    EXPECT_EQ(
        edit("notes.txt", script_keys({'x', KEY_ALT_Q}) + std::vector<uint16_t>{kScriptPasteWord} +
                              script_keys({'W', KEY_ALT_Q, 'A'})),
        0);
    EXPECT_EQ(read_file("notes.txt"), "xne\r\ntwo\r\nthree");
    EXPECT_EQ(keyboard_bells(), 1);
}

TEST_F(QuitTest, FailedSaveKeepsTheFileOpen) {
    // The write fails ("Disk is full"); the user gives up the chooser: the
    // text is not lost, the editor goes on with it.
    fail_first_save_write();
    const int program_exit =
        edit("notes.txt", script_keys({'x', KEY_ALT_Q, 'K', ' ', KEY_ESC, KEY_ALT_Q, 'A', 'x'}));
    EXPECT_EQ(program_exit, 0);
    EXPECT_EQ(keyboard_script_left(), 1);      // still editing after the failed Keep
    EXPECT_EQ(read_file("notes.txt"), kText);  // the old text stays where it was
}

TEST_F(QuitTest, FailedSaveGoesToNewOutputFile) {
    fail_first_save_write();
    setup().file_name_keep = 0;  // the chooser's field starts empty
    std::vector<uint16_t> keys = script_keys({'x', KEY_ALT_Q, 'S', ' '}) + script_text("copy.txt") +
                                 script_keys({KEY_ENTER, KEY_ESC, 'x'});
    run_main_menu({"notes.txt"}, keys);
    EXPECT_EQ(read_file("copy.txt"), kSaved);
    EXPECT_EQ(keyboard_script_left(), 1);  // the file closed, the main menu took the Esc
}

}  // namespace
