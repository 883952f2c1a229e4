// Printing a file from the main menu into a TOQ_PRINTER file, compared with
// the bytes a printer must get, written out by hand; and the escape notation.
#include "print/print.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <regex>
#include <string>

#include "editor_screen.h"
#include "key_script.h"
#include "platform/report.h"
#include "print/escape.h"
#include "settings/setup_values.h"
#include "tab_stops.h"
#include "ui/keycodes.h"

namespace {

std::string decoded(const std::string& text) {
    uint8_t out[64];
    const int n = decode_escapes(text.data(), text.size(), out, sizeof out);
    return std::string(reinterpret_cast<const char*>(out), static_cast<size_t>(n));
}

// The letter after the backslash picks the base: x hexadecimal, d decimal, b binary, o octal; bare
// digits are decimal, so \27 is 1Bh. Digits are taken as far as the base allows and the value is
// cut to a byte: \300 gives 300 - 256 = 44, a comma. A value of 0 ends the result: \x100 is cut to
// 00h, and \x and \b2 have no valid digit. Another character, as in \q, stands for itself.
TEST(EscapeNotation, BasesNumbersAndBackslashes) {
    struct Case {
        const char* text;
        std::string bytes;
    } cases[] = {
        {"\\x0f", "\x0f"},
        {"\\X0F", "\x0f"},
        {"\\x1b\\x45", "\x1b\x45"},
        {"\\27", "\x1b"},
        {"\\d65\\D66", "AB"},
        {"\\b101\\B11", "\x05\x03"},
        {"\\o17", "\x0f"},
        {"a\\\\b", "a\\b"},
        {"\\q", "q"},
        {"\\x1g", "\x01g"},
        {"\\300", ","},
        {"\\xfff", "\xff"},
        {"ab\\x100zz", "ab"},
        {"\\x", ""},
        {"end\\", "end"},
        {"\\b2", ""},
        {"\\o19",
         "\x01"
         "9"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(decoded(c.text), c.bytes) << c.text;

    // A field without its 0 stops at its size.
    const char field[4] = {'a', 'b', 'c', 'd'};
    uint8_t out[8];
    EXPECT_EQ(decode_escapes(field, 2, out, sizeof out), 2);
}

// The tests drive the main menu with scripted keys and look at the bytes left in the printer file.
// The settings that shape them sit in the shared setup(), changed before print is called.
class PrintTest : public EditorScreenTest {
   protected:
    void SetUp() override {
        EditorScreenTest::SetUp();
        setenv("TOQ_PRINTER", (dir_ + "out.prn").c_str(), 1);
        start();
        reset_report();  // messages recorded, not shown
    }
    void TearDown() override {
        unsetenv("TOQ_PRINTER");
        EditorScreenTest::TearDown();
    }
    // Prints p.txt holding text from the main menu; the printer's bytes with
    // the date and time line's figures as "<when>".
    std::string print(const std::string& text,
                      const std::vector<uint16_t>& dialog_keys = script_keys({KEY_PGDN})) {
        write_file("p.txt", text);
        // Removing the last output makes a run that prints nothing return an empty string instead
        // of the bytes of the run before; the Esc check relies on this.
        std::remove((dir_ + "out.prn").c_str());
        run_main_menu(
            {}, script_keys({'2'}) + script_text("p.txt") + script_keys({KEY_ENTER}) + dialog_keys);
        static const std::regex when("[0-9]{2}/[0-9]{2}/[0-9]{2}  [0-9]{2}:[0-9]{2}:[0-9]{2}");
        return std::regex_replace(read_file("out.prn"), when, "<when>");
    }
};

const std::string kLf = "\n\r";  // a printed line ends with LF CR

TEST_F(PrintTest, BuiltInValuesGiveMarginsHeaderAndNumberedLines) {
    std::string header = "Listing of: p.txt";
    header += std::string(71 - header.size(), ' ') + "Page   1";  // 79 characters
    const std::string margin(10, ' ');
    // In order: the setup string 0Fh, three empty lines of top margin, the header, the time, an
    // empty line, the text, then the reset string 12h and a form feed. The left margin stands
    // before the text lines but not before the header; a number takes five columns and two blanks.
    const std::string want = "\x0f" + kLf + kLf + kLf + header + kLf + "<when>" + kLf + kLf +
                             margin + "    1  one" + kLf + margin + "    2  two" + kLf + "\x12\x0c";
    EXPECT_EQ(print("one\r\ntwo\r\n"), want);
    EXPECT_EQ(print("one\ntwo\n"), want);  // LF line ends print the same lines
    EXPECT_EQ(print("one\ntwo"), want);    // and so does a last line without one
    EXPECT_TRUE(report_state().errors.empty());
}

TEST_F(PrintTest, PageLayouts) {
    struct Case {
        const char* what;
        std::function<void(SetupValues&)> settings;
        std::string text;
        std::string bytes;
    } cases[] = {
        {"no header, no numbers, a long line, a tab",
         [](SetupValues& s) {
             // The margin counts in the page width: 10 - 2 leaves 8 characters, so abcdefghijkl
             // breaks after h. The tab at column 2 runs to the stop at 8, six blanks.
             s.print_header = 0, s.print_line_nos = 0, s.top_margin = 0, s.left_margin = 2;
             s.page_width = 10;
         },
         "abcdefghijkl\r\nx\ty\r\n",
         "\x0f  abcdefgh" + kLf + "  ijkl" + kLf + "  x      y" + kLf + "\x12\x0c"},
        {"a tab to the next stop from the text's first column, one column past the last stop, "
         "none past the page",
         [](SetupValues& s) {
             // Margin 1, number 5 and two blanks leave 20 - 8 = 12 text columns. The tabs take a
             // to column 4 and b to 10; past the last stop a tab is one blank, so c lands on 12.
             // The next tab would start past the page and prints nothing, and d opens an
             // unnumbered line.
             s.print_header = 0, s.top_margin = 0, s.left_margin = 1, s.page_width = 20;
             s.tab_stops[0] = 4, s.tab_stops[1] = 10, s.tab_stops[2] = 0;
         },
         "\ta\tb\tc\td\r\n", "\x0f     1     a     b c" + kLf + "        d" + kLf + "\x12\x0c"},
        {"a line exactly as wide as the page takes one output line",
         [](SetupValues& s) {
             s.print_header = 0, s.print_line_nos = 0, s.top_margin = 0, s.left_margin = 0;
             s.page_width = 10;
         },
         "0123456789\r\nz",
         "\x0f"
         "0123456789" +
             kLf + "z" + kLf + "\x12\x0c"},
        {"a margin wider than the page still prints a character a line",
         [](SetupValues& s) {
             // 10 - 20 leaves no room, so the floor of one character a line is what keeps the text
             // moving on.
             s.print_header = 0, s.print_line_nos = 0, s.top_margin = 0, s.left_margin = 20;
             s.page_width = 10;
         },
         "ab",
         "\x0f" + std::string(20, ' ') + "a" + kLf + std::string(20, ' ') + "b" + kLf + "\x12\x0c"},
        {"a form feed starts a new page, the rest continues unnumbered",
         [](SetupValues& s) { s.print_header = 0, s.top_margin = 1, s.left_margin = 0; },
         "a\fb\r\nc\r\n",
         "\x0f" + kLf + "    1  a" + kLf + "\x0c" + kLf + "       b" + kLf + "    2  c" + kLf +
             "\x12\x0c"},
        {"printer strings in escape notation",
         [](SetupValues& s) {
             s.print_header = 0, s.print_line_nos = 0, s.top_margin = 0, s.left_margin = 0;
             std::snprintf(s.setup_string, sizeof s.setup_string, "\\x1b\\x45");
             std::snprintf(s.reset_string, sizeof s.reset_string, "a\\\\b");
         },
         "z", "\x1b\x45z" + kLf + "a\\b\x0c"},
        {"seven lines a page under a header, the page number over the name",
         [](SetupValues& s) {
             // Of ten lines the header, the time and an empty line take three, leaving seven for
             // text. The header is 20 - 1 = 19 characters wide and the page number takes the last
             // 8, so it starts at offset 11 and covers the name.
             s.print_line_nos = 0, s.page_height = 10, s.page_width = 20;
             s.top_margin = 0, s.bottom_margin = 0, s.left_margin = 0;
         },
         "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n",
         "\x0f"
         "Listing of:Page   1" +
             kLf + "<when>" + kLf + kLf + "1" + kLf + "2" + kLf + "3" + kLf + "4" + kLf + "5" +
             kLf + "6" + kLf + "7" + kLf +
             "\x0c"
             "Listing of:Page   2" +
             kLf + "<when>" + kLf + kLf + "8" + kLf + "9" + kLf + "\x12\x0c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // setup() keeps its values between cases, so each one starts again from the built-in
        // values before its own changes.
        reset_setup();
        use_tab_stops_8_to_80();
        c.settings(setup());
        EXPECT_EQ(print(c.text), c.bytes);
    }
}

TEST_F(PrintTest, DialogEditsAndEscapes) {
    // Esc in the dialog prints nothing.
    EXPECT_EQ(print("x", script_keys({KEY_DOWN, KEY_ESC})), "");
    // Up from the first item wraps to the last and Down comes back; N and Y
    // set the two-valued items and move on; PgDn prints from the title field.
    setup().print_line_nos = 0;
    setup().top_margin = 0;
    setup().left_margin = 0;
    // The n turns the header off and moves on to the line numbers, where Y turns the 0 set above
    // into 1; the output, numbered and without a header, shows both.
    const std::string out = print("x", script_keys({KEY_UP, KEY_DOWN, 'n', 'Y', KEY_PGDN}));
    EXPECT_EQ(out,
              "\x0f"
              "    1  x" +
                  kLf + "\x12\x0c");
    EXPECT_EQ(setup().print_header, 0);
    EXPECT_EQ(setup().print_line_nos, 1);

    // A title typed in its field is centred in the header; a printer string
    // longer than its field of 30 stays whole when it is only passed over.
    reset_setup();
    setup().top_margin = 0;
    std::snprintf(setup().reset_string, sizeof setup().reset_string, "%s",
                  std::string(40, 'r').c_str());
    // Two Downs reach the title, the third item. Of the four Ups, two return to the first item and
    // two wrap on through the last ones before PgDn.
    const std::string titled =
        print("x", script_keys({KEY_DOWN, KEY_DOWN}) + script_text("My Title") +
                       script_keys({KEY_UP, KEY_UP, KEY_UP, KEY_UP, KEY_PGDN}));
    std::string header(79, ' ');
    header.replace(0, 17, "Listing of: p.txt")
        .replace(36, 8, "My Title")
        .replace(71, 8, "Page   1");
    // The substr skips the setup byte 0Fh and takes the 79 header characters and the two bytes of
    // LF CR. The title starts at offset (80 - 8) / 2 = 36.
    EXPECT_EQ(titled.substr(1, 81), header + kLf);
    EXPECT_EQ(std::string(setup().reset_string), std::string(40, 'r'));
}

TEST_F(PrintTest, EscWhilePrintingSendsTheResetAndAFormFeed) {
    setup().print_header = 0;
    // Esc takes effect after the three lines of top margin and before the first text line. The
    // reset string and form feed still go out, so the printer does not stay in the state the setup
    // string put it in.
    EXPECT_EQ(print("one\r\ntwo\r\n", script_keys({KEY_PGDN, KEY_ESC})),
              "\x0f" + kLf + kLf + kLf + "\x12\x0c");
}

TEST_F(PrintTest, APrinterCommandThatFailsIsReported) {
    // A leading | makes the value a command to run. One runs and ends with status 3, the other
    // does not exist; both must lead to the same single message.
    for (const char* command : {"|exit 3", "|/nonexistent/printer-command"}) {
        reset_report();
        setenv("TOQ_PRINTER", command, 1);
        print("one\r\n");
        EXPECT_EQ(report_state().errors,
                  std::vector<std::string>{"The printer did not take the file (see TOQ_PRINTER)"})
            << command;
    }
}

// Without TOQ_PRINTER and lp, TOQ.PRN in the current directory: created
// private, and never a link or another name of a file planted there.
TEST_F(PrintTest, TheDefaultPrinterFileIsNoPlantedLink) {
    unsetenv("TOQ_PRINTER");
    // Copied, because setenv may invalidate the string getenv points to.
    const std::string path = getenv("PATH");
    setenv("PATH", (dir_ + "no-lp").c_str(), 1);
    setup().print_header = 0;
    struct Case {
        const char* planted;
        std::function<int(const char*, const char*)> plant;
    } cases[] = {
        {"nothing", nullptr},
        {"a symbolic link", [](const char* to, const char* at) { return symlink(to, at); }},
        {"a hard link", [](const char* to, const char* at) { return link(to, at); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.planted);
        reset_report();
        // remove takes away a link itself and not the file it names, so each case starts without
        // TOQ.PRN.
        std::remove((dir_ + "TOQ.PRN").c_str());
        write_file("victim.txt", "mine\n");
        if (c.plant) {
            ASSERT_EQ(c.plant((dir_ + "victim.txt").c_str(), (dir_ + "TOQ.PRN").c_str()), 0);
        }
        print("one\r\n");
        EXPECT_EQ(read_file("victim.txt"), "mine\n");
        if (c.plant) {
            EXPECT_EQ(
                report_state().errors,
                std::vector<std::string>{"The printer did not take the file (see TOQ_PRINTER)"});
        } else {
            EXPECT_EQ(read_file("TOQ.PRN").substr(0, 4), "\x0f\n\r\n");
            struct stat st;
            ASSERT_EQ(stat((dir_ + "TOQ.PRN").c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0600u);
        }
    }
    // The expand test below finds its command through PATH.
    setenv("PATH", path.c_str(), 1);
}

}  // namespace

// A tab-aligned file prints as expand(1) lays it out when the stops are
// every 8 columns.
TEST_F(PrintTest, TabsPrintAsExpandShowsThem) {
    const std::string text =
        "tcpmux\t\t1/tcp\t\t\t# TCP port service multiplexer\n"
        "echo\t\t7/tcp\n"
        "int main() {\n\tif (x)\n\t\treturn 1;\n  \t  y;\n}\n";
    write_file("tabs.txt", text);
    FILE* p = popen(("expand '" + dir_ + "tabs.txt'").c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string expanded;
    char buf[256];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) expanded.append(buf, n);
    ASSERT_EQ(pclose(p), 0);
    std::string want = "\x0f";
    for (size_t at = 0, nl; (nl = expanded.find('\n', at)) != std::string::npos; at = nl + 1) {
        want += expanded.substr(at, nl - at) + kLf;
    }
    want += "\x12\x0c";

    reset_setup();
    SetupValues& s = setup();
    // With the header, numbers and margins gone only the tabs shape the lines. The longest is 40 +
    // 30 = 70 characters once expanded; one wider than the page would break in print but not in
    // expand.
    s.print_header = 0, s.print_line_nos = 0, s.top_margin = 0, s.left_margin = 0;
    // Stops count columns from 1 and name where the text after a tab begins: 9, 17, 25 and so on,
    // which are 8, 16, 24 when counted from 0.
    for (int i = 0; i < kTabStops; ++i) s.tab_stops[i] = static_cast<uint16_t>(9 + 8 * i);
    EXPECT_EQ(print(text), want);
}
