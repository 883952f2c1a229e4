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

std::string repeated(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

std::string numbered_lines(int n) {
    std::string text;
    for (int i = 1; i <= n; ++i) text += "line " + std::to_string(i) + "\r\n";
    return text;
}

// Row 2 whole, as the editor writes it for a text under 1K in the default
// block: the line and column fields, the typing mode and graphics words.
std::string status_row(const char* line, const char* col, const char* mode = "Overwrite",
                       const char* graphics = "        ") {
    return std::string("Line: ") + line + " Col: " + col + " " + mode + "        " + graphics +
           "     Size:    0K Free:  587K";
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
    const std::vector<std::string> rows = screen_rows_text();
    ASSERT_EQ(rows.size(), 25u);
    EXPECT_EQ(rows[0], kLine1);
    EXPECT_EQ(rows[1],
              "Line:     1  Col:    1    Overwrite                     Size:    0K Free:  587K");
    // The edit window's top border carries the file name; the loop has blanked
    // its text on the way out.
    EXPECT_EQ(rows[2], repeated("\u2550", 34) + "\u2561 notes.txt \u255e" + repeated("\u2550", 33));
    EXPECT_EQ(std::vector<std::string>(rows.begin() + 3, rows.end()),
              std::vector<std::string>(22, ""));
    // Capitals of the command line in the Border attribute, the rest in the
    // Highlight of "Main edit"; labels of the status line in Highlight, the
    // fields in Normal.
    EXPECT_EQ(screen_row_attrs(1),
              "1B*3 17*2 1B*1 17*4 1B*1 17*6 1B*1 17*5 1B*1 17*7 1B*1 17*4 1B*1 17*4 1B*1 17*4 "
              "1B*1 17*3 1B*1 17*5 1B*1 17*6 1B*1 17*7 1B*1 17*4 1B*1 17*3");
    EXPECT_EQ(screen_row_attrs(2), "17*6 1F*6 17*5 1F*39 17*6 1F*5 17*6 1F*7");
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
    EXPECT_EQ(screen_row_text(2), status_row("    1 ", "   1   ", "Overwrite", "Graphics"));
    EXPECT_EQ(editor().graphics, 1);
    edit("notes.txt", script_keys({KEY_ALT_T}) + kAbandon);
    EXPECT_EQ(screen_row_text(2), status_row("    1 ", "   1   "));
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
        edit("notes.txt",
             script_keys({c.key}) + (c.drops ? script_keys({c.key}) : kNoKeys) + kAbandon);
        EXPECT_EQ(screen_row_text(2), status_row("    1 ", "   1   ", c.word));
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
    EXPECT_EQ(screen_row_text(2),
              "Line:    41  Col:    1    Overwrite                     Size:    0K Free:  586K");
    EXPECT_EQ(read_file("notes.txt"), numbered_lines(100));
}

TEST_F(LoopTest, MainKeyboardDigitsAreTyped) {
    write_file("notes.txt", numbered_lines(3));
    edit("notes.txt", script_keys({'4', '0', KEY_DOWN, KEY_ALT_Q, 'W'}) + kAbandon);
    EXPECT_EQ(read_file("notes.txt"), "40ne 1\r\nline 2\r\nline 3\r\n");  // overwrite mode
    EXPECT_EQ(screen_row_text(2), status_row("    2 ", "   1   "));
}

TEST_F(LoopTest, StatusNumbersFollowTheCursorAndLargeLineNumbers) {
    write_file("notes.txt", numbered_lines(40000));
    edit("notes.txt", script_keys({KEY_ALT_G, 'B'}) + kAbandon);
    // Past 32767: never shown as a negative number.
    EXPECT_EQ(screen_row_text(2),
              "Line: 40001  Col:    1    Overwrite                     Size:  457K Free:  129K");
    // Past 99,999 lines the number takes the blank before "Col:" too.
    write_file("notes.txt", numbered_lines(1234566));
    edit("notes.txt", script_keys({KEY_ALT_G, 'B'}) + kAbandon);
    EXPECT_EQ(screen_row_text(2).substr(0, 21), "Line: 1234567Col:    ");
}

// Unchanged numbers are not written again (a held paging key costs nothing
// on row 2); the cells of a changed one are.
TEST_F(LoopTest, StatusUpdateWritesOnlyWhatChanged) {
    write_file("notes.txt", "text\r\n");
    edit("notes.txt", kAbandon);
    status_update(4, 10);
    EXPECT_EQ(screen_row_text(2), status_row("    5 ", "  10   "));
    screen_cell(1, 10)->ch = '#';  // row 2, column 11: the line number's last digit
    screen_cell(1, 21)->ch = '#';  // row 2, column 22: the column's last digit
    status_update(4, 10);
    EXPECT_EQ(screen_row_text(2), status_row("    # ", "  1#   "));
    status_update(4, 11);
    EXPECT_EQ(screen_row_text(2), status_row("    # ", "  11   "));
    status_write(4, 11);  // the full write compares nothing
    EXPECT_EQ(screen_row_text(2), status_row("    5 ", "  11   "));
}

// Every number is written to its field's whole width, so a shorter one
// leaves no digits of a longer one behind.
TEST_F(LoopTest, StatusNumbersClearTheirWholeField) {
    write_file("long.txt", std::string(10005, 'x') + "\r\n");
    edit("long.txt", script_keys({KEY_END, KEY_HOME}) + kAbandon);
    const std::string sizes = "Size:    9K Free:  577K";
    EXPECT_EQ(screen_row_text(2),
              "Line:     1  Col:    1    Overwrite                     " + sizes);
    status_write(0, 10006);
    EXPECT_EQ(screen_row_text(2),
              "Line:     1  Col: 10006   Overwrite                     " + sizes);
    status_write(65535, 1);
    EXPECT_EQ(screen_row_text(2),
              "Line: 65536  Col:    1    Overwrite                     " + sizes);
    // A number wider than its field fills it with asterisks and stops there.
    status_write(0, 12345678);
    EXPECT_EQ(screen_row_text(2),
              "Line:     1  Col: ******* Overwrite                     " + sizes);
}

// Sizes past 9999K are shown in megabytes, so the figure never reaches
// "Free:"; smaller figures clear the unit letter of a larger one.
TEST_F(LoopTest, SizeFiguresStayInTheirFields) {
    write_file("notes.txt", "text\r\n");
    edit("notes.txt", kAbandon);
    show_size_figures(20480, 512);
    EXPECT_EQ(screen_row_text(2),
              status_row("    1 ", "   1   ").substr(0, 56) + "Size:   20M Free:  512K");
    show_size_figures(4u * 1024 * 1024, 9999);
    EXPECT_EQ(screen_row_text(2),
              status_row("    1 ", "   1   ").substr(0, 56) + "Size: 4096M Free: 9999K");
    show_size_figures(3, 10000);
    EXPECT_EQ(screen_row_text(2),
              status_row("    1 ", "   1   ").substr(0, 56) + "Size:    3K Free:    9M");
}

// Display columns past 32,767 show and move right: End on a 40,000-byte
// line, then Down onto a short line, then Up back to the goal column.
TEST_F(LoopTest, ColumnsPastThirtyTwoThousandShowAndMoveRight) {
    write_file("wide.txt", std::string(40000, 'x') + "\r\nshort\r\n");
    edit("wide.txt", script_keys({KEY_END, KEY_LEFT}) + kAbandon);
    const std::string sizes = "Size:   39K Free:  548K";
    EXPECT_EQ(screen_row_text(2),
              "Line:     1  Col: 40000   Overwrite                     " + sizes);
    edit("wide.txt", script_keys({KEY_END, KEY_DOWN}) + kAbandon);
    EXPECT_EQ(screen_row_text(2),
              "Line:     2  Col:    6    Overwrite                     " + sizes);
    edit("wide.txt", script_keys({KEY_END, KEY_DOWN, KEY_UP}) + kAbandon);
    EXPECT_EQ(screen_row_text(2),
              "Line:     1  Col: 40001   Overwrite                     " + sizes);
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
