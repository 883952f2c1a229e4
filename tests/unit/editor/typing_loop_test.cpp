// Typing through the editing loop itself: scripted keys from start-up to the
// written file, so that the loop's flushes and the typing operations meet.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor_screen.h"
#include "key_script.h"
#include "settings/setup_values.h"
#include "tab_stops.h"
#include "ui/keycodes.h"

namespace {

const std::vector<uint16_t> kWriteAndAbandon = script_keys({KEY_ALT_Q, 'W', KEY_ALT_Q, 'A'});

class TypingLoopTest : public EditorScreenTest {
   protected:
    // Settings go into TOQ.CFG, which start-up reads.
    void start_with(uint16_t insert, uint16_t wrap) {
        setup().default_mode = insert;
        setup().word_wrap = wrap;
        setup().auto_indent = 1;
        setup().tab_conversion = 1;
        write_config();
        start();
    }
};

// Word wrap, Enter and auto indent put the file's own line break: LF in a
// new file or an LF file, CR LF in a CR LF file (and one of lone CRs).
TEST_F(TypingLoopTest, WrappedAndBrokenLinesKeepTheIndentationAndTheLineBreak) {
    struct Case {
        const char* name;
        std::string file;
        std::string eol;
    };
    const Case cases[] = {
        {"new file", "", "\n"},
        {"LF file", "end\nx\r\n", "\n"},
        {"CR LF file", "end\r\nx\n", "\r\n"},
        {"lone CR file", "end\rx\n", "\r\n"},
    };
    start_with(1, 1);
    const std::string words =
        "    aaaaa cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk llll mmmm";  // 64 columns
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_file("notes.txt", c.file);
        edit("notes.txt", script_text((words + "xy").c_str()) + script_keys({KEY_ENTER, 'z'}) +
                              kWriteAndAbandon);
        EXPECT_EQ(read_file("notes.txt"), words.substr(0, words.size() - 5) + c.eol + "    mmmmxy" +
                                              c.eol + "    z" + c.file);
    }
}

TEST_F(TypingLoopTest, ThreeThousandCharactersAtALineEndInOverwriteMode) {
    start_with(0, 0);
    write_file("notes.txt", "<\r\n");
    std::string typed;
    for (int i = 0; i < 3000; ++i) typed += static_cast<char>('a' + i % 26);
    edit("notes.txt", script_keys({KEY_END}) + script_text(typed.c_str()) + kWriteAndAbandon);
    EXPECT_EQ(read_file("notes.txt"), "<" + typed + "\r\n");
}

TEST_F(TypingLoopTest, KeypadPlusCtrlMAndTab) {
    use_tab_stops_8_to_80();
    start_with(1, 0);
    write_file("notes.txt", "abc\r\n");
    edit("notes.txt",
         script_keys({KEY_RIGHT, KEY_KP_PLUS, KEY_KP_PLUS, KEY_KP_PLUS, KEY_CTRL_M, KEY_TAB, 'q'}) +
             kWriteAndAbandon);
    EXPECT_EQ(read_file("notes.txt"), "a      q\r\n   bc\r\n");
}

}  // namespace
