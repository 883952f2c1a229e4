// Bracketed paste through the editing loop: the block goes in as it is (no
// auto indent, no word wrap, tabs kept), its line ends the file's own, in
// pieces that never split a line break.
#include "editor/paste.h"

#include <gtest/gtest.h>

#include <string>

#include "edit_window_fixture.h"
#include "editor_screen.h"
#include "key_script.h"
#include "platform/keyboard.h"
#include "platform/report.h"
#include "settings/setup_values.h"
#include "ui/keycodes.h"

namespace {

TEST(Paste, LineEndsBecomeTheFilesLineBreak) {
    struct Case {
        const char* text;
        const char* crlf;
        const char* lf;
    };
    const Case cases[] = {
        {"a\r\nb", "a\r\nb", "a\nb"},
        {"a\rb\r", "a\r\nb\r\n", "a\nb\n"},
        {"a\nb\n\n", "a\r\nb\r\n\r\n", "a\nb\n\n"},
        {"a\r\r\nb", "a\r\n\r\nb", "a\n\nb"},
        {"t\ta\x1a\x1b", "t\ta\x1b", "t\ta\x1b"},  // the end-of-text mark is left out
    };
    for (const Case& c : cases) {
        EXPECT_EQ(with_line_breaks(c.text, "\r\n"), c.crlf) << c.text;
        EXPECT_EQ(with_line_breaks(c.text, "\n"), c.lf) << c.text;
    }
}

class PasteLoopTest : public EditorScreenTest {
   protected:
    void SetUp() override {
        EditorScreenTest::SetUp();
        setup().default_mode = 1;  // insert
        setup().word_wrap = 1;
        setup().auto_indent = 1;
        setup().tab_conversion = 1;
        write_config();
        start();
    }
    // The file after pasting into it at the top, written and abandoned.
    std::string pasted(const std::string& file, const std::string& paste) {
        write_file("notes.txt", file);
        keyboard_script_paste(paste);
        edit("notes.txt", std::vector<uint16_t>{kScriptPasteWord} +
                              script_keys({'q', KEY_ALT_Q, 'W', KEY_ALT_Q, 'A'}));
        std::string out = read_file("notes.txt");
        for (auto& e : report_state().errors) ADD_FAILURE() << e;
        if (!out.empty() && out.back() == '\x1a') out.pop_back();
        return out;
    }
};

TEST_F(PasteLoopTest, IndentedBlockGoesInAsItIs) {
    const std::string block = "0\r0\r    4\r        8\r    4\r0\tend";
    EXPECT_EQ(pasted("x\r\n", block), "0\r\n0\r\n    4\r\n        8\r\n    4\r\n0\tendqx\r\n");
    EXPECT_EQ(pasted("x\n", block), "0\n0\n    4\n        8\n    4\n0\tendqx\n");
    // A line longer than the right margin is not wrapped.
    const std::string wide(120, 'w');
    EXPECT_EQ(pasted("", wide + "\r"), wide + "\nq");
}

TEST_F(PasteLoopTest, LongPasteInPiecesKeepsEveryLineBreakWhole) {
    std::string block, want;
    for (int i = 0; i < 700; ++i) {
        block += "ab\r";
        want += "ab\r\n";
    }
    EXPECT_EQ(pasted("z\r\n", block), want + "qz\r\n");
}

class PasteScreenTest : public EditWindowTest {};

TEST_F(PasteScreenTest, RowsFromThePasteDownWithTheCursorAfterIt) {
    open("first\r\nsecond\r\n");
    press(KEY_DOWN);
    insert_pasted(v(), "one\rtwo ");
    EXPECT_EQ(row(1), "first«");
    EXPECT_EQ(row(2), "one«");
    EXPECT_EQ(row(3), "two second«");
    EXPECT_EQ(v().row, 3);
    EXPECT_EQ(v().col, 5);
    EXPECT_EQ(line(), 3);

    // Past the window's bottom: the view is painted again around the cursor.
    std::string many;
    for (int i = 0; i < 40; ++i) many += "l" + std::to_string(i) + "\r";
    insert_pasted(v(), many);
    EXPECT_EQ(line(), 43);
    EXPECT_EQ(v().col, 1);
    EXPECT_EQ(row(v().row), "second«");
    EXPECT_EQ(row(v().row - 1), "l39«");
}

}  // namespace
