// The input field and the number field, driven by scripted keys on the
// headless grid.
#include "ui/field.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/reset.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "screen_text.h"
#include "settings/setup_values.h"
#include "ui/keycodes.h"
#include "ui/keys.h"
#include "ui/video.h"
#include "ui/window.h"

namespace {

// Each key code becomes the 16-bit word that the scripted keyboard hands out. The script has to be
// in place before an edit begins, because the edit reads its keys at once.
void script(const std::vector<KeyCode>& codes) {
    std::vector<uint16_t> words;
    for (KeyCode c : codes) words.push_back(key_word_of(c));
    keyboard_use_script(words);
}

class FieldTest : public ::testing::Test {
   protected:
    // The toolkit is reset before the window is opened, so the window belongs to the fresh state.
    // Its frame takes 40 screen columns from column 10, which leaves window columns 1 to 38 for
    // text.
    void SetUp() override {
        reset_toolkit();
        w = open_window(true, 5, 10, 5, 40, "Field", "", kClassSetup);
    }
    void TearDown() override { reset_all_units(); }

    // Runs one edit of a field at window row 2, column 3, in a buffer of
    // exactly length + 1 bytes, so that the sanitizer sees any write past it.
    int edit(int length, const char* initial, const std::vector<KeyCode>& keys,
             bool return_on_move = false) {
        std::unique_ptr<char[]> buf(new char[length + 1]);
        // The size limit cuts a longer initial text here, before the editor gets it: "abcdef" with
        // length 3 goes in as "abc". With length 0 only the terminator is stored.
        std::snprintf(buf.get(), length + 1, "%s", initial);
        script(keys);
        // edit_field takes no position; the field begins where the window's cursor stands, so this
        // move has to come first.
        window_goto(w, 2, 3);
        const int r = edit_field(w, length, buf.get(), return_on_move);
        // The copy is made before the return frees the buffer, so tests can compare the text after
        // edit() has ended.
        text = buf.get();
        return r;
    }

    // Window row r from column c1 to c2, as CP437 bytes.
    std::string cells(int r, int c1, int c2) const {
        std::string s;
        // Window positions count from 1 inside the frame, while screen_cell counts from 0. With
        // the top at 5, window row 2 is cell row 6, which is the seventh row of the screen.
        for (int c = c1; c <= c2; ++c) s += cell_byte(screen_cell(w->top + r - 1, w->left + c - 1));
        return s;
    }
    uint8_t attr(int r, int c) const { return screen_cell(w->top + r - 1, w->left + c - 1)->attr; }

    Window* w = nullptr;
    // Holds the result of the latest edit() call; the next call overwrites it.
    std::string text;
};

struct KeyCase {
    const char* what;
    int length;
    const char* initial;
    std::vector<KeyCode> keys;
    const char* expected;
    // What the edit returns: 1 when Enter ends it, 0 when Esc does.
    int result;
};

TEST_F(FieldTest, EveryKeyOfTheTable) {
    // Most cases type a marker letter after moving, so the resulting text shows where the cursor
    // stood and which mode was on. For example, "abcde" with two Rights, Ins and X puts X before
    // the c, and the field's length of 5 pushes out the e, giving "abXcd". Keypad plus turns "abc"
    // into " abc" with the cursor still on the blank, which the x then overwrites.
    const KeyCase cases[] = {
        {"initial text starts in overwrite", 10, "abc", {'x', KEY_ENTER}, "xbc", 1},
        {"empty field starts in insert", 10, "", {'a', 'b', KEY_HOME, 'c', KEY_ENTER}, "cab", 1},
        {"Ins toggles to insert", 10, "abc", {KEY_INS, 'x', KEY_ENTER}, "xabc", 1},
        {"overwrite past the end appends", 10, "ab", {KEY_END, 'c', KEY_ENTER}, "abc", 1},
        {"insert into a full field drops the last",
         5,
         "abcde",
         {KEY_RIGHT, KEY_RIGHT, KEY_INS, 'X', KEY_ENTER},
         "abXcd",
         1},
        {"typing at the last cell is ignored", 3, "", {'a', 'b', 'c', 'd', KEY_ENTER}, "abc", 1},
        {"Backspace deletes before the cursor",
         10,
         "abc",
         {KEY_END, KEY_BACKSPACE, KEY_ENTER},
         "ab",
         1},
        {"Backspace at the start does nothing", 10, "abc", {KEY_BACKSPACE, KEY_ENTER}, "abc", 1},
        {"Del deletes at the cursor", 10, "abc", {KEY_RIGHT, KEY_DEL, KEY_ENTER}, "ac", 1},
        {"keypad minus deletes at the cursor", 10, "abc", {KEY_KP_MINUS, KEY_ENTER}, "bc", 1},
        {"Del at the end does nothing", 10, "abc", {KEY_END, KEY_DEL, KEY_ENTER}, "abc", 1},
        {"keypad plus opens a blank, cursor stays",
         10,
         "abc",
         {KEY_KP_PLUS, 'x', KEY_ENTER},
         "xabc",
         1},
        {"keypad plus in a full field does nothing", 3, "abc", {KEY_KP_PLUS, KEY_ENTER}, "abc", 1},
        {"Left and Right", 10, "abc", {KEY_RIGHT, KEY_RIGHT, KEY_LEFT, 'x', KEY_ENTER}, "axc", 1},
        {"Right stops at the end",
         10,
         "ab",
         {KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, 'c', KEY_ENTER},
         "abc",
         1},
        {"Left stops at the start", 10, "ab", {KEY_LEFT, 'x', KEY_ENTER}, "xb", 1},
        {"Home and End", 10, "abc", {KEY_END, KEY_HOME, 'x', KEY_ENTER}, "xbc", 1},
        {"Ctrl-Left from 7 goes to 4",
         10,
         "abc def",
         {KEY_END, KEY_CTRL_LEFT, 'X', KEY_ENTER},
         "abc Xef",
         1},
        {"Ctrl-Left from 4 goes to 0",
         10,
         "abc def",
         {KEY_END, KEY_CTRL_LEFT, KEY_CTRL_LEFT, 'X', KEY_ENTER},
         "Xbc def",
         1},
        {"Ctrl-Right from 0 goes to 4",
         10,
         "abc def",
         {KEY_CTRL_RIGHT, 'X', KEY_ENTER},
         "abc Xef",
         1},
        {"Ctrl-Right over punctuation",
         20,
         "ab.,;cd",
         {KEY_CTRL_RIGHT, 'X', KEY_ENTER},
         "ab.,;Xd",
         1},
        {"Ctrl-Right at the last word goes to the end",
         10,
         "abc def",
         {KEY_CTRL_RIGHT, KEY_CTRL_RIGHT, 'X', KEY_ENTER},
         "abc defX",
         1},
        {"Ctrl-End cuts at the cursor",
         10,
         "abcdef",
         {KEY_RIGHT, KEY_RIGHT, KEY_CTRL_END, KEY_ENTER},
         "ab",
         1},
        {"Esc ends with 0, text as edited", 10, "abc", {'x', KEY_ESC}, "xbc", 0},
        {"Down without return-on-move is ignored",
         10,
         "",
         {'a', KEY_DOWN, 'b', KEY_ENTER},
         "ab",
         1},
        {"Ctrl letters and Tab are typed", 10, "", {KEY_CTRL_A, KEY_TAB, KEY_ENTER}, "\x01\x09", 1},
        {"keypad digits do not type, main digits do",
         10,
         "",
         {KEY_KP1, KEY_KP2, '3', KEY_ENTER},
         "3",
         1},
        {"codes without a key action are ignored",
         10,
         "",
         {KEY_ALT_A, KEY_CTRL_PGUP, KEY_PGUP, 'a', KEY_ENTER},
         "a",
         1},
        {"an initial text longer than the field is cut", 3, "abcdef", {KEY_ENTER}, "abc", 1},
    };
    for (const KeyCase& c : cases) {
        // Names the case in a failure message, since the loop carries on after a failed EXPECT.
        SCOPED_TRACE(c.what);
        // This line must precede the check of the text, because edit() is what fills it.
        EXPECT_EQ(edit(c.length, c.initial, c.keys), c.result);
        EXPECT_EQ(text, c.expected);
    }
}

// A wide field's ten cells (and the one after them) and the cursor's
// window column at each key wait.
Window* g_wide = nullptr;
std::vector<std::string> g_wide_seen;
// The script hook takes no arguments, so the window and the collected snapshots are kept in
// globals. Each snapshot is eleven cells, a bar and the cursor's window column.
void see_wide_field() {
    std::string s;
    for (int c = 3; c <= 13; ++c)
        s += cell_byte(screen_cell(g_wide->top + 1, g_wide->left + c - 1));
    int row = 0, col = 0;
    read_cursor(&row, &col);
    // The frame stands on the window's left column, so subtracting it gives a column that counts
    // from 1: screen column 22 less 10 is 12.
    g_wide_seen.push_back(s + "|" + std::to_string(col - g_wide->left));
}

TEST_F(FieldTest, AWideFieldMovesItsTextSoThatTheCursorStaysInIt) {
    g_wide = w;
    g_wide_seen.clear();
    keyboard_set_script_hook(see_wide_field);
    std::vector<KeyCode> keys;
    for (char c : std::string("abcdefghijklmno")) keys.push_back(static_cast<KeyCode>(c));
    keys.push_back(KEY_HOME);
    keys.push_back(KEY_ENTER);
    script(keys);
    // Room for the 30 characters the field accepts and the terminator. This local hides the
    // fixture's member of the same name.
    char text[31] = {};
    window_goto(w, 2, 3);
    EXPECT_EQ(edit_wide_field(w, 10, 30, text, false), 1);
    // The hook is removed so that key waits in later tests do not run it on this test's window.
    keyboard_set_script_hook(nullptr);
    EXPECT_STREQ(text, "abcdefghijklmno");
    // Fifteen letters, Home and Enter make 17 waits, and entry n shows the screen after n keys.
    // The test stops here on a wrong count, because the lines below index the vector.
    ASSERT_EQ(g_wide_seen.size(), 17u);
    EXPECT_EQ(g_wide_seen[9], "abcdefghi  |12");   // nine typed: the cursor on the last cell
    EXPECT_EQ(g_wide_seen[10], "bcdefghij  |12");  // the tenth moves the text
    // After 15 letters the text has moved by six, so g to o fill nine cells and the cursor keeps
    // the tenth.
    EXPECT_EQ(g_wide_seen[15], "ghijklmno  |12");
    EXPECT_EQ(g_wide_seen[16], "abcdefghij |3");  // Home
    // Ended: shown from its start, nothing past the field.
    EXPECT_EQ(cells(2, 3, 13), "abcdefghij ");
}

TEST_F(FieldTest, ReturnOnMoveEndsWithTheKeyAndKeepsTheText) {
    for (KeyCode k : {KEY_UP, KEY_DOWN, KEY_PGUP, KEY_PGDN, KEY_CTRL_HOME, KEY_CTRL_PGDN}) {
        // The edit returns the code of the key that ended it, and that key adds nothing to the
        // text.
        EXPECT_EQ(edit(10, "", {'a', 'b', k}, true), k);
        EXPECT_EQ(text, "ab");
    }
}

TEST_F(FieldTest, DrawnInFieldAttributeWhileEditingAndNormalAfter) {
    // Esc from the exhausted script ends the edit after the text is typed.
    script({'a', KEY_CTRL_A, 'b'});
    char buf[8] = "";
    window_goto(w, 2, 3);
    set_attr(w, kSelNormal);
    EXPECT_EQ(edit_field(w, 6, buf, false), 0);
    // The literal is split because a hex escape takes in every hex digit after it: "\x01b" would
    // be the single character 0x1b.
    EXPECT_STREQ(buf,
                 "a\x01"
                 "b");
    // Control characters show as "^" pairs; the field is redrawn in Normal.
    EXPECT_EQ(screen_row_text(7), std::string(9, ' ') + "║  a^Ab" + std::string(32, ' ') + "║");
    EXPECT_EQ(attr(2, 3), w->attr_normal);
    // Column 8 is the last of the field's six cells, 3 + 6 - 1, so the blank tail is checked as
    // well as the text.
    EXPECT_EQ(attr(2, 8), w->attr_normal);
    EXPECT_EQ(w->attr_current, w->attr_normal);
}

TEST_F(FieldTest, ShowFieldBlanksTheLengthInTheCurrentAttribute) {
    set_attr(w, kSelField);
    wprint(w, 3, 1, "xxxxxxxxxxxxxxxx");
    // The field covers columns 2 to 9 of the sixteen x's. The escape character takes two cells as
    // "^[", so "ab^[" and four blanks fill the eight, leaving one x before the field and seven
    // after it.
    show_field(w, 3, 2, 8, "ab\x1b", true);
    EXPECT_EQ(screen_row_text(8),
              std::string(9, ' ') + "║xab^[    xxxxxxx" + std::string(22, ' ') + "║");
    EXPECT_EQ(attr(3, 9), w->attr_field);
}

TEST_F(FieldTest, NothingIsWrittenPastTheBuffer) {
    // Many keys into a short field: the sanitizer watches the buffer's end.
    std::vector<KeyCode> keys;
    // Ins is pressed once a round, so the mode alternates: the x of one round overwrites and the x
    // of the next inserts. Both ways of typing thus meet the full field.
    for (int i = 0; i < 40; ++i)
        keys.insert(keys.end(), {'x', KEY_KP_PLUS, KEY_INS, 'y', KEY_LEFT});
    keys.push_back(KEY_ENTER);
    EXPECT_EQ(edit(4, "ab", keys), 1);
    EXPECT_LE(text.size(), 4u);
    // With length 0 the buffer is one byte, so neither the typed letter nor the opened blank may
    // be stored.
    EXPECT_EQ(edit(0, "", {'a', KEY_KP_PLUS, KEY_ENTER}), 1);
    EXPECT_EQ(text, "");
}

class NumberTest : public FieldTest {
   protected:
    // Like edit(), but for edit_number, which works on the caller's integer. Tests can therefore
    // check whether a refused or abandoned answer left it alone.
    int number(int minimum, int maximum, int* value, const std::vector<KeyCode>& keys,
               bool return_on_move = false) {
        script(keys);
        window_goto(w, 2, 3);
        return edit_number(w, minimum, maximum, value, return_on_move);
    }
};

TEST_F(NumberTest, OutOfRangeBeepsAndEscKeepsTheValue) {
    int value = 50;
    // The bell count is read beforehand and compared as a difference, so the test does not depend
    // on where the count starts.
    const int bells = keyboard_bells();
    // Ctrl-End at the start clears the 50. The 5 is below 11, so Enter beeps and the field stays
    // open until Esc ends it with 0.
    EXPECT_EQ(number(11, 230, &value, {KEY_CTRL_END, '5', KEY_ENTER, KEY_ESC}), 0);
    EXPECT_EQ(value, 50);
    EXPECT_EQ(keyboard_bells(), bells + 1);
}

TEST_F(NumberTest, Answers) {
    struct Case {
        const char* what;
        int minimum, maximum, initial;
        std::vector<KeyCode> keys;
        // The expected return value, the integer afterwards and the number of beeps during this
        // case alone.
        int result, value, bells;
    };
    // A maximum of 230 makes the field three digits wide, so of 1, 2, 3, 4 the last is ignored and
    // 123 is accepted. After the refused 5, the typed 2 takes its place instead of following it:
    // the answer is 20, where 520 would be refused again. Leaving with Down returns the key's code
    // and does not store the typed 7.
    const Case cases[] = {
        {"empty answer reads as 0", 0, 99, 7, {KEY_CTRL_END, KEY_ENTER}, 1, 0, 0},
        {"in range", 11, 230, 50, {KEY_CTRL_END, '2', '3', '0', KEY_ENTER}, 1, 230, 0},
        {"blanks around the digits",
         11,
         230,
         50,
         {KEY_CTRL_END, ' ', '4', '2', KEY_ENTER},
         1,
         42,
         0},
        {"the field holds the maximum's digits",
         0,
         230,
         0,
         {KEY_CTRL_END, '1', '2', '3', '4', KEY_ENTER},
         1,
         123,
         0},
        {"a letter is refused", 0, 99, 5, {KEY_CTRL_END, '1', 'a', KEY_ENTER, KEY_ESC}, 0, 5, 1},
        {"a blank inside is refused",
         0,
         999,
         5,
         {KEY_CTRL_END, '1', ' ', '2', KEY_ENTER, KEY_ESC},
         0,
         5,
         1},
        {"retry after a refusal",
         11,
         230,
         50,
         {KEY_CTRL_END, '5', KEY_ENTER, '2', '0', KEY_ENTER},
         1,
         20,
         1},
        {"an initial value out of range starts empty",
         11,
         230,
         500,
         {'1', '2', KEY_ENTER},
         1,
         12,
         0},
        {"return-on-move passes through", 0, 99, 5, {'7', KEY_DOWN}, KEY_DOWN, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own integer, so a value stored by one case cannot reach the next.
        int value = c.initial;
        const int bells = keyboard_bells();
        // Return-on-move is on for every case, though only the last one presses a key that uses
        // it.
        EXPECT_EQ(number(c.minimum, c.maximum, &value, c.keys, true), c.result);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(keyboard_bells() - bells, c.bells);
    }
}

}  // namespace
