// The editing loop on the headless grid: the edit window, the two command
// lines, the status line in its columns, the indicators, the remappings of
// Del, Ins and alt-I, keys without a command, keypad counts, typed digits.
// Each script ends with Quit, Abandon; rows 1 and 2 stay as the loop left them.
#include "app/loop.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "editor/editor.h"
#include "editor/status_line.h"
#include "editor_screen.h"
#include "key_script.h"
#include "platform/keyboard.h"
#include "platform/report.h"
#include "platform/screen.h"
#include "screen_text.h"
#include "settings/setup_values.h"
#include "store/store.h"
#include "ui/keycodes.h"
#include "ui/window.h"

namespace {

const char* const kLine1 =
    "TOQ: Help Insert Erase Pointer Goto Copy Move Zap Undel Locate Replace Quit Next";
const char* const kLine2 =
    "TOQ: Write Append Format Other Bridge Dos eXecute Text (Y)ascii Setup Next";

const std::vector<uint16_t> kAbandon = script_keys({KEY_ALT_Q, 'A'});
const std::vector<uint16_t> kNoKeys;

std::string numbered_lines(int n) {
    std::string text;
    for (int i = 1; i <= n; ++i) text += "line " + std::to_string(i) + "\r\n";
    return text;
}

class LoopTest : public EditorScreenTest {
   protected:
    void SetUp() override {
        EditorScreenTest::SetUp();
        start();
    }
};

TEST_F(LoopTest, EditWindowCommandLineAndStatusLineInTheirColumns) {
    write_file("notes.txt", "first\r\nsecond\r\n");
    EXPECT_EQ(edit("notes.txt", kAbandon), 0);
    EXPECT_EQ(screen_row_text(1), kLine1);
    EXPECT_EQ(cells(2, 1, 5), "Line:");
    EXPECT_EQ(cells(2, 7, 5), "    1");
    EXPECT_EQ(cells(2, 14, 4), "Col:");
    EXPECT_EQ(cells(2, 19, 4), "   1");
    EXPECT_EQ(cells(2, 27, 9), "Overwrite");
    EXPECT_EQ(cells(2, 44, 8), "        ");
    EXPECT_EQ(cells(2, 57, 5), "Size:");
    EXPECT_EQ(cells(2, 63, 5), "   0K");
    EXPECT_EQ(cells(2, 69, 5), "Free:");
    EXPECT_EQ(cells(2, 79, 1), "K");
    // Labels in the Highlight attribute of "Main edit", figures in its Normal.
    EXPECT_EQ(attr_at(2, 1), 0x17);
    EXPECT_EQ(attr_at(2, 57), 0x17);
    EXPECT_EQ(attr_at(2, 11), 0x1F);
    EXPECT_EQ(attr_at(2, 67), 0x1F);
    // Capitals of the command line in the Border attribute, the rest Highlight.
    EXPECT_EQ(attr_at(1, 1), 0x1B);
    EXPECT_EQ(attr_at(1, 4), 0x17);
    // The top border of the edit window on row 3 carries the file name.
    EXPECT_NE(screen_row_text(3).find("notes.txt"), std::string::npos);
}

TEST_F(LoopTest, AltNShowsTheOtherCommandLineAndBack) {
    write_file("notes.txt", "text\r\n");
    edit("notes.txt", script_keys({KEY_ALT_N}) + kAbandon);
    EXPECT_EQ(screen_row_text(1), kLine2);
    edit("notes.txt", script_keys({KEY_ALT_N}) + kAbandon);
    EXPECT_EQ(screen_row_text(1), kLine1);  // the number survives from one loop to the next
}

TEST_F(LoopTest, AltTWritesGraphicsAtColumn44AndBlanksItAgain) {
    write_file("notes.txt", "text\r\n");
    edit("notes.txt", script_keys({KEY_ALT_T}) + kAbandon);
    EXPECT_EQ(cells(2, 44, 8), "Graphics");
    EXPECT_EQ(editor().graphics, 1);
    edit("notes.txt", script_keys({KEY_ALT_T}) + kAbandon);
    EXPECT_EQ(cells(2, 44, 8), "        ");
    EXPECT_EQ(editor().graphics, 0);
}

TEST_F(LoopTest, InsertTypeDecidesWhatInsAndAltIDo) {
    struct Case {
        uint16_t insert_type;
        KeyCode key;
        const char* word;
        bool drops;  // the key starts the drop-down insert, which the same key ends
    } cases[] = {
        {0, KEY_INS, "Insert   ", false},
        {0, KEY_ALT_I, "Overwrite", true},
        {1, KEY_INS, "Overwrite", true},
        {1, KEY_ALT_I, "Insert   ", false},
    };
    write_file("notes.txt", "text\r\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.key) + 1000 * c.insert_type);
        setup().insert_type = c.insert_type;
        editor().insert_mode = 0;
        edit("notes.txt", script_keys({c.key}) + (c.drops ? script_keys({c.key}) : kNoKeys) + kAbandon);
        EXPECT_EQ(cells(2, 27, 9), c.word);
    }
}

TEST_F(LoopTest, DelKeySettingDecidesItsCommand) {
    struct Case {
        uint16_t del_key, insert_type;
        KeyCode read, acted;
    } cases[] = {
        {0, 0, KEY_DEL, KEY_KP_MINUS},      {1, 0, KEY_DEL, KEY_DEL},
        {0, 0, KEY_INS, KEY_ALT_I},         {0, 0, KEY_ALT_I, KEY_INS},
        {0, 1, KEY_INS, KEY_INS},           {0, 1, KEY_ALT_I, KEY_ALT_I},
        {1, 1, KEY_KP_MINUS, KEY_KP_MINUS}, {0, 0, KEY_ALT_E, KEY_ALT_E},
    };
    for (const Case& c : cases) {
        setup().del_key = c.del_key;
        setup().insert_type = c.insert_type;
        EXPECT_EQ(dispatch_key(c.read), c.acted)
            << int(c.read) << " " << c.del_key << c.insert_type;
    }
}

TEST_F(LoopTest, KeysWithoutACommandDoNothingSilently) {
    const std::string bytes = "alpha\r\nbeta\r\n";
    write_file("notes.txt", bytes);
    edit("notes.txt", kAbandon);
    const std::vector<std::string> before = screen_rows_text();
    edit("notes.txt",
         script_keys({KEY_ESC, KEY_ESC, KEY_CTRL_A, KEY_ALT_J, KEY_ALT_K, KEY_ALT_V}) + kAbandon);
    EXPECT_EQ(screen_rows_text(), before);
    EXPECT_EQ(keyboard_bells(), 0);
    EXPECT_EQ(read_file("notes.txt"), bytes);
}

TEST_F(LoopTest, KeypadDigitsCountTheNextCommand) {
    write_file("notes.txt", numbered_lines(100));
    edit("notes.txt", script_keys({KEY_KP4, KEY_KP0, KEY_DOWN}) + kAbandon);
    EXPECT_EQ(cells(2, 7, 5), "   41");
    EXPECT_EQ(read_file("notes.txt"), numbered_lines(100));
}

TEST_F(LoopTest, MainKeyboardDigitsAreTyped) {
    write_file("notes.txt", numbered_lines(3));
    edit("notes.txt", script_keys({'4', '0', KEY_DOWN, KEY_ALT_Q, 'W'}) + kAbandon);
    EXPECT_EQ(read_file("notes.txt"), "40ne 1\r\nline 2\r\nline 3\r\n");  // overwrite mode
    EXPECT_EQ(cells(2, 7, 5), "    2");
}

TEST_F(LoopTest, StatusNumbersFollowTheCursorAndLargeLineNumbers) {
    write_file("notes.txt", numbered_lines(40000));
    edit("notes.txt", script_keys({KEY_ALT_G, 'B'}) + kAbandon);
    EXPECT_EQ(cells(2, 7, 5), "40001");  // past 32767: never shown as a negative number
    EXPECT_EQ(cells(2, 19, 4), "   1");
}

// Unchanged numbers are not written again (a held paging key costs nothing
// on row 2); the cells of a changed one are.
TEST_F(LoopTest, StatusUpdateWritesOnlyWhatChanged) {
    write_file("notes.txt", "text\r\n");
    edit("notes.txt", kAbandon);
    status_update(4, 10);
    EXPECT_EQ(cells(2, 7, 5), "    5");
    EXPECT_EQ(cells(2, 19, 4), "  10");
    screen_cell(1, 10)->ch = '#';  // row 2, column 11: the line number's last digit
    screen_cell(1, 21)->ch = '#';  // row 2, column 22: the column's last digit
    status_update(4, 10);
    EXPECT_EQ(cells(2, 7, 5), "    #");
    EXPECT_EQ(cells(2, 19, 4), "  1#");
    status_update(4, 11);
    EXPECT_EQ(cells(2, 7, 5), "    #");
    EXPECT_EQ(cells(2, 19, 4), "  11");
    status_write(4, 11);  // the full write compares nothing
    EXPECT_EQ(cells(2, 7, 5), "    5");
}

TEST_F(LoopTest, LoadFailureReturnsAtOnce) {
    write_file("notes.txt", "x");
    // A directory in place of the file cannot be opened.
    std::filesystem::create_directory(dir_ + "adir");
    EXPECT_EQ(edit("adir", script_keys({' ', 'z'})), 0);
    EXPECT_EQ(keyboard_script_left(), 1);  // the error box took one key
    EXPECT_EQ(window_pool().top_window, editor().frame);
}

}  // namespace
