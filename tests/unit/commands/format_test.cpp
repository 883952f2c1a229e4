// Format through the editing loop: Indent, Undent and Paragraph over a range
// chosen with the range prompt, checked in the saved bytes.
#include "commands/format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor_screen.h"
#include "key_script.h"
#include "platform/memory.h"
#include "settings/setup_values.h"
#include "tab_stops.h"
#include "ui/keycodes.h"

namespace {

using Keys = std::vector<uint16_t>;

// The write comes first, so the changes are already on disk when the second Alt-Q abandons the
// text and ends the editing loop.
const Keys kSaveAndLeave = script_keys({KEY_ALT_Q, 'W', KEY_ALT_Q, 'A'});

Keys text(const std::string& t) {
    return script_text(t.c_str());
}

// alt-F, the item's letter, the answers (each ended by Enter), the range keys.
Keys format(char item, const std::vector<std::string>& answers, const std::string& range = "TB") {
    // For example, format('I', {"4"}) gives Alt-F, I, 4, Enter, T, B. An empty range leaves the
    // prompt open, so that a test can answer it with Esc.
    Keys k = script_keys({KEY_ALT_F}) + text(std::string(1, item));
    for (const std::string& a : answers) k = k + text(a) + script_keys({KEY_ENTER});
    return k + text(range);
}

// Paragraph with the left margin and a right margin typed over the 65 offered.
Keys paragraph(const std::string& left, const std::string& right, const std::string& range = "TB") {
    // The number of Backspaces has to match what the prompts offer: one character for the left
    // margin and two digits for the right one. With a default right margin of three digits, one
    // digit would stay in front of the typed number.
    Keys k = script_keys({KEY_ALT_F}) + text("P") + script_keys({KEY_BACKSPACE}) + text(left) +
             script_keys({KEY_ENTER, KEY_END, KEY_BACKSPACE, KEY_BACKSPACE}) + text(right) +
             script_keys({KEY_ENTER});
    return k + text(range);
}

class FormatTest : public EditorScreenTest {
   protected:
    void SetUp() override {
        // The base fixture has to be set up before the editor is started. Tests that need other
        // settings or less memory at start-up call start() a second time.
        EditorScreenTest::SetUp();
        start();
    }

    // Edits the bytes as t.txt and returns what was saved, less one closing 0x1A if there is one,
    // so that the expected texts need not mention it.
    std::string run(const std::string& bytes, const Keys& k) {
        write_file("t.txt", bytes);
        edit("t.txt", k + kSaveAndLeave);
        std::string saved = read_file("t.txt");
        if (!saved.empty() && saved.back() == '\x1A') saved.pop_back();
        return saved;
    }
};

struct FormatCase {
    const char* name;
    uint16_t tab_conversion;  // 0 tabs, 1 spaces
    const char* text;
    // These are all the keys before the save, including any cursor movement that decides where a
    // range starting or ending at C lies.
    Keys keys;
    const char* expected;
};

TEST_F(FormatTest, IndentAndUndent) {
    use_tab_stops_8_to_80();
    // The stops here are columns 8, 16 and so on, so a tab at the start of a line is worth seven
    // blanks. Indent 10 is then a tab and three blanks, indent 16 is two tabs (15) and one blank,
    // and undent 4 of a tab leaves three blanks.
    const FormatCase cases[] = {
        {"indent 4 with spaces: after the indentation, empty lines alone", 1,
         "a\r\n\r\n\tb\r\n  c\r\n", format('I', {"4"}), "    a\r\n\r\n\t    b\r\n      c\r\n"},
        {"indent 10 with tabs: a tab before, three blanks after", 0, "a\r\n  b\r\n",
         format('I', {"10"}), "\t   a\r\n\t     b\r\n"},
        {"indent 4 with tabs: no stop is reached, four blanks", 0, "a\r\n", format('I', {"4"}),
         "    a\r\n"},
        {"indent 10 with spaces", 1, "a\r\n", format('I', {"10"}), "          a\r\n"},
        {"indent 16 with tabs: two tabs, one blank", 0, "a\r\n", format('I', {"16"}), "\t\t a\r\n"},
        {"a line of blanks gets the tabs only", 0, "  \r\nx\r\n", format('I', {"10"}),
         "\t  \r\n\t   x\r\n"},
        {"a range starting inside a line leaves that line", 1, "ab\r\ncd\r\n",
         script_keys({KEY_RIGHT}) + format('I', {"4"}, "CB"), "ab\r\n    cd\r\n"},
        {"a range ending at a line start leaves that line", 1, "ab\r\ncd\r\n",
         script_keys({KEY_DOWN}) + format('I', {"4"}, "TC"), "    ab\r\ncd\r\n"},
        {"an LF file", 1, "a\n\nb\n", format('I', {"2"}), "  a\n\n  b\n"},
        {"a last line without a line end", 1, "ab\r\ncd", format('I', {"2"}), "  ab\r\n  cd"},
        {"undent 4 breaks a tab into blanks", 1, "\tx\r\n", format('U', {"4"}), "   x\r\n"},
        {"undent 8 of three blanks removes them", 1, "   x\r\n", format('U', {"8"}), "x\r\n"},
        {"undent 2 of six blanks", 1, "      x\r\n  y\r\n\r\nz\r\n", format('U', {"2"}),
         "    x\r\ny\r\n\r\nz\r\n"},
        {"undent 2 across blanks and a tab", 1, "  \tx\r\n", format('U', {"2"}), "     x\r\n"},
        {"Esc at the question changes nothing", 1, "  a\r\n",
         script_keys({KEY_ALT_F}) + text("U") + script_keys({KEY_ESC}), "  a\r\n"},
        {"Esc at the range changes nothing", 1, "  a\r\n",
         format('U', {"2"}, "") + script_keys({KEY_ESC}), "  a\r\n"},
    };
    for (const FormatCase& c : cases) {
        // Set directly in memory, without a new start, because the command is expected to use the
        // value in force when it runs.
        setup().tab_conversion = c.tab_conversion;
        EXPECT_EQ(run(c.text, c.keys), c.expected) << c.name;
    }
}

// With the built-in stops every 8 columns and tab conversion on, a
// tab-indented file and a makefile indent with tabs, a blank-indented file
// with blanks.
TEST_F(FormatTest, EachFileIndentsItsOwnWay) {
    struct Case {
        const char* name;
        const char* text;
        Keys keys;
        const char* expected;
    };
    // A tab is worth eight blanks here, so indent 10 gives a tab and two blanks, not three. The
    // Makefile has no tab in its text and is known by its name. In the last case the tab fills
    // columns 1 to 8 and "aa bb cc" columns 9 to 16, so "dd" must go to the next line.
    const Case cases[] = {
        {"t.c", "a {\n\tb;\n}\n", format('I', {"8"}), "\ta {\n\t\tb;\n\t}\n"},
        {"t.c", "a {\n\tb;\n}\n", format('I', {"10"}), "\t  a {\n\t\t  b;\n\t  }\n"},
        {"t.c", "a {\n\tb;\n}\n", format('U', {"8"}), "a {\nb;\n}\n"},
        {"t.py", "def f():\n    b\n", format('I', {"8"}), "        def f():\n            b\n"},
        {"t.py", "def f():\n        b\n", format('U', {"4"}), "def f():\n    b\n"},
        {"Makefile", "all: x\n  echo\n", format('I', {"8"}), "\tall: x\n\t  echo\n"},
        {"rules.mk", "x:\n", script_keys({KEY_END, KEY_ENTER, KEY_TAB}) + text("cc"), "x:\n\tcc\n"},
        {"t.c", "\taa bb cc dd\n", paragraph("1", "16"), "\taa bb cc\ndd\n"},  // to column 16
    };
    setup().tab_conversion = 1;
    // Insert mode is for the rules.mk case, which types a new line and a tab instead of using
    // Format.
    setup().default_mode = 1;
    write_config();
    // SetUp has already started the editor once; this second start reads the settings just
    // written.
    start();
    for (const Case& c : cases) {
        write_file(c.name, c.text);
        // Calls edit() directly because run() fixes the name t.txt, and here the name takes part
        // in the choice between tabs and blanks.
        edit(c.name, c.keys + kSaveAndLeave);
        EXPECT_EQ(read_file(c.name), c.expected) << c.name << ": " << c.text;
    }
}

TEST_F(FormatTest, Paragraph) {
    // The right margin is the last column that may be filled: with 20, "five six seven eight" fits
    // exactly, while "one two three four" has 18 characters and "five" would bring it to 23. The
    // first line's own indentation counts too.
    const FormatCase cases[] = {
        {"L 1, R 20: joined with single blanks, broken at blanks", 1,
         "one two three\r\nfour five six\r\n  seven eight\r\n", paragraph("1", "20"),
         "one two three four\r\nfive six seven eight\r\n"},
        {"L 5: broken lines start with four blanks, the first keeps its own", 1,
         "  one two three four five six\r\n", paragraph("5", "20"),
         "  one two three four\r\n    five six\r\n"},
        {"an empty line keeps paragraphs apart", 1, "aa bb cc\r\n\r\ndd ee\r\n",
         paragraph("1", "5"), "aa bb\r\ncc\r\n\r\ndd ee\r\n"},
        {"runs of empty lines stay, with no blank added", 1, "aa\r\nbb\r\n\r\n\r\ncc\r\n",
         paragraph("1", "20"), "aa bb\r\n\r\n\r\ncc\r\n"},
        {"a line of blanks ends the paragraph", 1, "aa\r\n  \r\nbb\r\n", paragraph("1", "20"),
         "aa\r\n  \r\nbb\r\n"},
        {"a long word stays whole", 1, "abcdefghijklmnop x\r\n", paragraph("1", "10"),
         "abcdefghijklmnop\r\nx\r\n"},
        {"a long word on an indented margin: no blank lines", 1, "aa abcdefghijklmnop b\r\n",
         paragraph("5", "10"), "aa\r\n    abcdefghijklmnop\r\n    b\r\n"},
        {"a blank at the end of a line is the gap", 1, "aa \r\nbb\r\n", paragraph("1", "20"),
         "aa bb\r\n"},
        {"an LF file gets LF breaks", 1, "one two three\nfour\n", paragraph("1", "8"),
         "one two\nthree\nfour\n"},
        {"a lone CR first: CR LF breaks", 1, "aa bb\rcc\r", paragraph("1", "3"),
         "aa\r\nbb\r\ncc\r"},
        {"leading empty lines of the range are skipped", 1, "\r\n\r\naa\r\nbb\r\n",
         paragraph("1", "20"), "\r\n\r\naa bb\r\n"},
    };
    for (const FormatCase& c : cases) {
        setup().tab_conversion = c.tab_conversion;
        EXPECT_EQ(run(c.text, c.keys), c.expected) << c.name;
    }
}

}  // namespace

namespace {

// Indent over a file several times the block: the insertions page the start
// of the range out, and the range's start must still name the first line.
TEST_F(FormatTest, IndentOverPagedTextKeepsEveryLine) {
    std::string t, want;
    for (int line = 0; line < 3000; ++line) {
        const std::string body = "line " + std::to_string(line) + " of the paged text";
        // Line ends alternate between CR LF and LF, so a line lost, doubled or given its
        // neighbour's line end shows up in the comparison.
        const char* eol = line % 2 ? "\n" : "\r\n";
        t += body + eol;
        want += "    " + body + eol;
    }
    // Guards the premise of the test: the text must be larger than the 65,536 bytes allowed below,
    // or nothing would have to be paged out.
    ASSERT_GT(t.size(), 80000u);
    reset_units();
    reset_memory();
    // The limit is counted in units of 16 bytes, so 64 KB is 4,096. It has to be set before
    // start(), and after the resets that undo the start made by SetUp.
    memory_set_limit(64 * 1024 / 16);  // TOQ_MEMORY=64
    setup().tab_conversion = 1;
    write_config();
    start();
    EXPECT_EQ(run(t, format('I', {"4"})), want);
}

}  // namespace
