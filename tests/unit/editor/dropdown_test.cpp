// The drop-down insert through the editing loop: lines typed into the gap
// and joined back, aborting, rub-outs up to the insert start and across line
// breaks, auto indent, word wrap (also undone by an abort), the keys it
// changes, and the window after it ends. Each script saves with Quit.
#include "editor/dropdown.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "edit_window_fixture.h"
#include "editor_screen.h"
#include "key_script.h"
#include "platform/keyboard.h"
#include "platform/memory.h"
#include "screen_text.h"
#include "settings/setup_values.h"
#include "tab_stops.h"
#include "ui/keycodes.h"

namespace {

const std::vector<uint16_t> kSave = script_keys({KEY_ALT_Q, 'S'});

class DropDownTest : public EditorScreenTest {
   protected:
    void SetUp() override {
        EditorScreenTest::SetUp();
        start();
        setup().insert_type = 1;  // Ins drops down
        setup().auto_indent = 0;
    }
    // The file after editing it with keys (and saving).
    std::string after(const std::string& text, const std::vector<uint16_t>& keys) {
        write_file("t.txt", text);
        edit("t.txt", keys + kSave);
        return read_file("t.txt");
    }
};

std::vector<uint16_t> right(int n) {
    std::vector<uint16_t> keys;
    for (int i = 0; i < n; ++i) keys.push_back(key_word_of(KEY_RIGHT));
    return keys;
}

// The gap is text: a paste is typed into it, its line end as Enter.
TEST_F(DropDownTest, APasteIsTypedIntoTheGap) {
    keyboard_script_paste("ab\ncd");
    EXPECT_EQ(
        after("12345\r\n", right(2) + script_keys({KEY_INS}) +
                               std::vector<uint16_t>{kScriptPasteWord} + script_keys({KEY_INS})),
        "12ab\r\ncd345\r\n");
    EXPECT_EQ(keyboard_bells(), 0);
}

TEST_F(DropDownTest, TypedLinesGoBetweenTheHalvesOfTheLine) {
    use_tab_stops_8_to_80();
    const struct {
        std::vector<uint16_t> keys;
        std::string text;
    } cases[] = {
        // Two lines typed in the middle of a line, then Ins.
        {right(2) + script_keys({KEY_INS, 'a', 'b', 'c', KEY_ENTER, 'd', 'e', 'f', KEY_INS}),
         "12abc\r\ndef345\r\nnext\r\n"},
        // alt-I ends it too; Backspace after Enter joins the lines again.
        {right(2) + script_keys({KEY_INS, 'a', KEY_ENTER, KEY_BACKSPACE, 'x', KEY_ALT_I}),
         "12ax345\r\nnext\r\n"},
        // Keypad plus and minus are typed; Home takes back the typed line.
        {right(2) + script_keys({KEY_INS, 'q', 'q', KEY_HOME, KEY_KP_PLUS, KEY_KP_MINUS, KEY_INS}),
         "12+-345\r\nnext\r\n"},
        // Esc and N go on; Esc and Y leave the line as it was.
        {right(2) + script_keys({KEY_INS, 'a', KEY_ESC, 'N', 'b', KEY_INS}), "12ab345\r\nnext\r\n"},
        {right(2) + script_keys({KEY_INS, 'a', KEY_ENTER, 'b', KEY_ESC, 'Y'}), "12345\r\nnext\r\n"},
        // A tab is blanks to the next stop ("tab conversion" spaces).
        {right(2) + script_keys({KEY_INS, KEY_TAB, 'x', KEY_INS}), "12     x345\r\nnext\r\n"},
        // Rubbing out stops at the insert start.
        {right(2) +
             script_keys({KEY_INS, 'a', KEY_BACKSPACE, KEY_BACKSPACE, KEY_LEFT, 'z', KEY_INS}),
         "12z345\r\nnext\r\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(after("12345\r\nnext\r\n", c.keys), c.text);
}

// Line breaks typed in the insert are the file's own.
TEST_F(DropDownTest, LineBreaksOfAnLfAndACrLfFile) {
    const std::vector<uint16_t> keys =
        right(2) + script_keys({KEY_INS, 'a', KEY_ENTER, 'b', KEY_ENTER, KEY_BACKSPACE, KEY_INS});
    EXPECT_EQ(after("12345\nnext\n", keys), "12a\nb345\nnext\n");
    EXPECT_EQ(after("12345\r\nnext\r\n", keys), "12a\r\nb345\r\nnext\r\n");
}

// The LF an Enter types at a line start after a lone CR pairs with that CR;
// the abort takes the LF back out of the pair (the store is checked at every
// key).
TEST_F(DropDownTest, AnAbortAfterALineBreakThatJoinedALoneCr) {
    const std::string text = "x\n\rline\n";
    const std::vector<uint16_t> down = script_keys({KEY_DOWN, KEY_DOWN});
    EXPECT_EQ(after(text, down + script_keys({KEY_INS, KEY_ENTER, KEY_ESC, 'Y'})), text);
    EXPECT_EQ(after(text, down + script_keys({KEY_INS, KEY_ENTER, 'a', KEY_ESC, 'Y'})), text);
    EXPECT_EQ(after(text, down + script_keys({KEY_INS, KEY_ENTER, KEY_BACKSPACE, KEY_INS})), text);
    EXPECT_EQ(after(text, down + script_keys(
                                     {KEY_INS, KEY_ENTER, KEY_BACKSPACE, KEY_BACKSPACE, KEY_INS})),
              text);
}

TEST_F(DropDownTest, RubOutAtTheInsertStartBeeps) {
    const int before = keyboard_bells();
    EXPECT_EQ(after("12345\r\n", right(2) + script_keys({KEY_INS, KEY_BACKSPACE, KEY_INS})),
              "12345\r\n");
    EXPECT_EQ(keyboard_bells(), before + 1);
}

TEST_F(DropDownTest, AutoIndentStartsEachLineAndDropsAnEmptyLast) {
    setup().auto_indent = 1;
    EXPECT_EQ(after("    text\r\n",
                    right(4) + script_keys({KEY_INS, 'x', KEY_ENTER, 'y', KEY_ENTER, KEY_INS})),
              "    x\r\n    y\r\ntext\r\n");
}

TEST_F(DropDownTest, WordWrapInsideTheInsertAndItsAbort) {
    setup().word_wrap = 1;
    setup().right_margin = 11;
    const std::string line = "aaaa bbbb cc\r\n";
    const std::vector<uint16_t> word = script_text("xyz");
    // The long word goes to a new line, taking the stored "cc" with it.
    EXPECT_EQ(after(line, right(12) + script_keys({KEY_INS}) + word + script_keys({KEY_INS})),
              "aaaa bbbb\r\nccxyz\r\n");
    // An abort removes the typed word and the break it caused.
    EXPECT_EQ(after(line, right(12) + script_keys({KEY_INS}) + word + script_keys({KEY_ESC, 'Y'})),
              line);
}

TEST_F(DropDownTest, GraphicsModeTypesCtrlMAsAByte) {
    EXPECT_EQ(after("ab\r\n",
                    right(1) + script_keys({KEY_ALT_T, KEY_INS, KEY_CTRL_M, KEY_INS, KEY_ALT_T})),
              "a\x8D"
              "b\r\n");
}

// A 64 KB block, too small for two long lines: painting the shifted view
// pages the insert's start out, and the abort still takes out just the typed
// text (the store is checked at every key).
class DropDownPagingTest : public DropDownTest {
   protected:
    void SetUp() override {
        EditorScreenTest::SetUp();
        memory_set_limit(64 * 1024 / 16);
        start();
        setup().insert_type = 1;
        setup().auto_indent = 0;
    }
    void TearDown() override {
        DropDownTest::TearDown();
        memory_set_limit(0);
    }
};

TEST_F(DropDownPagingTest, AnAbortAfterTheViewPagedTheInsertStartOut) {
    const std::string text = std::string(65516, 'w') + "\r\n" + std::string(65509, 'w') + "\r\n";
    const std::string got =
        after(text, script_keys({KEY_INS, '1', '6', KEY_CTRL_HOME, KEY_ESC, 'Y'}));
    EXPECT_TRUE(got == text) << got.size() << " bytes, begins " << got.substr(0, 8);
}

class DropDownWindowTest : public EditWindowTest {
   protected:
    void SetUp() override {
        EditWindowTest::SetUp();
        ::setup().auto_indent = 0;
    }
};

// Near the bottom the text first scrolls up; after Ins the window shows the
// joined line with the lines after it again.
TEST_F(DropDownWindowTest, StartingLowScrollsTheTextUpFirst) {
    std::string text;
    for (int i = 1; i <= 40; ++i) text += "line " + std::to_string(i) + "\r\n";
    open(text);
    press(KEY_DOWN, 21);
    ASSERT_EQ(v().row, 21);
    keys({'A', KEY_ENTER, 'B', KEY_INS});
    drop_down_insert(v());
    // Line 22 was on the row above the last: it moved up a row, then split
    // in two.
    EXPECT_EQ(row(18), "line 21«");
    EXPECT_EQ(row(19), "A«");
    EXPECT_EQ(row(20), "Bline 22«");
    EXPECT_EQ(row(21), "line 23«");
    EXPECT_EQ(row(22), "line 24«");
    EXPECT_EQ(v().row, 20);
    EXPECT_EQ(v().col, 2);
    EXPECT_EQ(line(), 23);
}

// Typing past the right edge scrolls the view; the dropped part is painted
// at its place in the shifted columns.
TEST_F(DropDownWindowTest, TypingPastTheEdgeShiftsTheView) {
    open(std::string(76, '.') + "tail\r\nnext line\r\n");
    press(KEY_END);
    press(KEY_LEFT, 4);
    ASSERT_EQ(v().col, 77);
    keys({'1', '2', '3', '4', '5', KEY_INS});
    drop_down_insert(v());
    EXPECT_EQ(v().h_offset, 8);
    EXPECT_EQ(row(1), std::string(68, '.') + "12345tail«");
    EXPECT_EQ(row(2), "e«");
}

}  // namespace
