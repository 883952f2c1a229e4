// Locate and Replace through the editing loop: scripted keys from the command
// key to the saved file. Where the cursor ends is shown by an X typed there
// (insert mode) before the file is written.
#include "commands/locate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor_screen.h"
#include "fake_help.h"
#include "key_script.h"
#include "platform/keyboard.h"
#include "platform/memory.h"
#include "platform/screen.h"
#include "settings/setup_values.h"
#include "ui/keycodes.h"
#include "ui/window.h"

namespace {

using Keys = std::vector<uint16_t>;

// Follows the X in each run. The file has to be written before it is left, or the typed X would
// not reach the disk.
const Keys kSaveAndLeave = script_keys({KEY_ALT_Q, 'W', KEY_ALT_Q, 'A'});

// A '\r' in the string is the ctrl-M of a search text, which stands for a line end. It is not
// KEY_ENTER, which ends the field.
Keys text(const std::string& t) {
    return script_text(t.c_str());
}
Keys keys(std::initializer_list<KeyCode> k) {
    return script_keys(k);
}

// alt-L, the text, Enter, the option keys, Enter.
Keys locate(const std::string& what, const std::string& options = "") {
    // With no options the last Enter accepts the options box as it is. locate("cat", "w") sends
    // alt-L, c, a, t, Enter, w, Enter.
    return keys({KEY_ALT_L}) + text(what) + keys({KEY_ENTER}) + text(options) + keys({KEY_ENTER});
}

Keys replace(const std::string& old_text, const std::string& new_text,
             const std::string& options = "") {
    // Answers to the questions about single matches are not part of this. A test adds them behind,
    // as in replace("a", "b", "3") + text("yny").
    return keys({KEY_ALT_R}) + text(old_text) + keys({KEY_ENTER}) + text(new_text) +
           keys({KEY_ENTER}) + text(options) + keys({KEY_ENTER});
}

class LocateTest : public EditorScreenTest {
   protected:
    void SetUp() override {
        EditorScreenTest::SetUp();
        setup().default_mode = 1;  // insert: the X goes in where the cursor is
        // The insert mode setting is written to the configuration before start(), so the session
        // begins with it.
        write_config();
        start();
    }

    // The file after the keys, an X typed and a save; without a trailing
    // end-of-text mark.
    std::string run(const std::string& bytes, const Keys& k) {
        write_file("t.txt", bytes);
        bells_before_ = keyboard_bells();
        edit("t.txt", k + keys({'X'}) + kSaveAndLeave);
        std::string saved = read_file("t.txt");
        if (!saved.empty() && saved.back() == '\x1A') saved.pop_back();
        return saved;
    }
    int bells() const { return keyboard_bells() - bells_before_; }
    // The editor again on a 64 KB block (TOQ_MEMORY=64), so that big texts page.
    void start_on_a_small_block() {
        reset_units();
        reset_memory();
        memory_set_limit(64 * 1024 / 16);
        setup().default_mode = 1;
        write_config();
        start();
    }

    int bells_before_ = 0;
};

// One Locate session. The text itself never changes, so expected is the text with an X added.
struct LocateCase {
    const char* name;
    const char* text;
    Keys keys;
    const char* expected;  // with the X where the cursor ended
    int bells;
};

TEST_F(LocateTest, LocateCases) {
    // A plain search leaves out a match at the cursor, but Global begins at the end of the text it
    // searches from, so it can find one at the very start. A count larger than the number of
    // matches stops on the last one without a beep. In the ctrl-L case, Global goes to the last
    // "ab", Home returns to the start, and the repeat is an ordinary search that stops on the
    // second.
    const LocateCase cases[] = {
        {"not the one at the cursor", "cat cat", locate("cat"), "cat Xcat", 0},
        {"count 3 with two matches stops on the second", "x ab ab", locate("ab", "3"), "x ab Xab",
         0},
        {"Global forward goes to the last", "ab ab ab", keys({KEY_END}) + locate("ab", "g"),
         "ab ab Xab", 0},
        {"Global backward goes to the first", "x ab ab ab", locate("ab", "bg"), "x Xab ab ab", 0},
        {"Global finds a match at the very start", "ab", locate("ab", "G"), "Xab", 0},
        {"backward looks first before the cursor", "ab ab ab", keys({KEY_END}) + locate("ab", "b"),
         "ab ab Xab", 0},
        {"whole words skip cats and bobcat", "cats bobcat a cat.", locate("cat", "w"),
         "cats bobcat a Xcat.", 0},
        {"whole words: a digit is a boundary", "cats cat9", locate("cat", "W"), "cats Xcat9", 0},
        {"ignore case", "x abc ABC", keys({KEY_RIGHT}) + locate("abc", "i") + locate("abc", "i"),
         "x abc XABC", 0},
        {"case counts without it", "x ABC abc", locate("abc"), "x ABC Xabc", 0},
        {"ctrl-M finds a line end only", "the end of\r\nend\r\nx", locate("end\r"),
         "the end of\r\nXend\r\nx", 0},
        {"ctrl-M matches a lone LF and a lone CR", "end x\nend\rend\n",
         locate("end\r") + locate("end\r"), "end x\nend\rXend\n", 0},
        {"not found beeps and stays", "abc", keys({KEY_RIGHT}) + locate("zz"), "aXbc", 1},
        {"ctrl-L after Global finds the next single one", "ab ab ab ab",
         locate("ab", "g") + keys({KEY_HOME, KEY_CTRL_L}), "ab Xab ab ab", 0},
        {"Esc in the options box searches nothing", "ab ab",
         keys({KEY_ALT_L}) + text("ab") + keys({KEY_ENTER, KEY_ESC}), "Xab ab", 0},
    };
    for (const LocateCase& c : cases) {
        EXPECT_EQ(run(c.text, c.keys), c.expected) << c.name;
        EXPECT_EQ(bells(), c.bells) << c.name;
        // The search text and options outlive a run, so they are cleared to keep one case from
        // affecting the next.
        reset_locate();
    }
}

// A paste into the field is typed text there (its line end left out), not a
// block for the editing loop.
TEST_F(LocateTest, PasteIntoTheFieldIsTypedText) {
    // The pasted text is queued apart from the keys, and kScriptPasteWord marks the point among
    // the keys where it arrives.
    keyboard_script_paste("C00007\r\n");
    // The two Enters end the text field and the options box. If the pasted line end counted as an
    // Enter, the box would close one key early and the last Enter would reach the text.
    const Keys k = keys({KEY_ALT_L}) + Keys{kScriptPasteWord} + keys({KEY_ENTER, KEY_ENTER});
    EXPECT_EQ(run("x C00007", k), "x XC00007");
    EXPECT_EQ(bells(), 0);
}

// Two searches over 200 lines, one far down and one back to near the top. The line number on the
// screen is checked as well as the saved file.
TEST_F(LocateTest, FarMatchesJumpAndNearOnesStep) {
    std::string lines;
    for (int i = 0; i < 200; ++i) lines += "line " + std::to_string(i) + "\r\n";
    const std::string expect = [&] {
        std::string e = lines;
        e.insert(e.find("line 150"), "X");
        return e;
    }();
    EXPECT_EQ(run(lines, locate("line 150")), expect);
    EXPECT_EQ(cells(2, 7, 5), "  151");
    // Back up to near the top: the cursor row follows.
    EXPECT_EQ(run(lines, locate("line 150") + locate("line 3\r", "b")), [&] {
        std::string e = lines;
        e.insert(e.find("line 3\r"), "X");
        return e;
    }());
    EXPECT_EQ(cells(2, 7, 5), "    4");
}

// The fifth 7 is ignored, which leaves 7,777. Backspace turns 12 into 1, and a count of 0 is taken
// as 1. The saved text does not matter here, so the results of run() are dropped.
TEST_F(LocateTest, CountTextKeepsFourDigitsAndBackspaceTakesOneBack) {
    run("ab", locate("ab", "77777"));
    EXPECT_EQ(locate_state().count, 7777);
    run("ab", keys({KEY_ALT_L}) + text("ab") + keys({KEY_ENTER}) + text("12") +
                  keys({KEY_BACKSPACE, KEY_ENTER}));
    EXPECT_EQ(locate_state().count, 1);
    run("ab", locate("ab", "0"));
    EXPECT_EQ(locate_state().count, 1);
}

// The box as the help key finds it: its rows where they belong, the off
// option in colour 2, the on ones in colour 1, the selected row in colour 5.
TEST_F(LocateTest, OptionsBoxRowsAndColours) {
    static std::vector<std::string> rows;
    static std::vector<uint8_t> attrs;
    const FakeHelp& help = use_fake_help(0, [] {
        rows.clear();
        attrs.clear();
        for (int r = 6; r <= 12; ++r) {
            std::string row;
            for (int c = 47; c < 47 + 24; ++c) row += cell_text(*screen_cell(r - 1, c - 1));
            rows.push_back(row);
        }
        for (int r = 8; r <= 11; ++r) attrs.push_back(screen_cell(r - 1, 48)->attr);
    });
    run("ab", keys({KEY_ALT_L}) + text("ab") + keys({KEY_ENTER}) + text("w") +
                  keys({KEY_ALT_I, KEY_DOWN}) + text("42h") + keys({KEY_ESC}));
    EXPECT_EQ(help.calls, 1);
    EXPECT_EQ(help.top, 11);
    EXPECT_EQ(help.right, 46);
    EXPECT_EQ(help.subject, 'L');
    EXPECT_EQ(help.title, "Locate Options");
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows[0], "╔══════╡ Options ╞═════╗");
    EXPECT_EQ(rows[1], "║ occurrences:    42   ║");
    EXPECT_EQ(rows[2], "║ Backward             ║");
    EXPECT_EQ(rows[3], "║ Whole words only     ║");
    EXPECT_EQ(rows[4], "║ Ignore case          ║");
    EXPECT_EQ(rows[5], "║ Help                 ║");
    EXPECT_EQ(rows[6], "╚═╡ <Space> to select ╞╝");
    Window* w = open_window(false, 1, 1, 3, 3, "", "", kClassMenus);
    EXPECT_EQ(attrs[0], w->attr_highlight);  // off
    EXPECT_EQ(attrs[1], w->attr_normal);     // on
    EXPECT_EQ(attrs[2], w->attr_normal);
    EXPECT_EQ(attrs[3], w->attr_field);  // selected
    close_window(w);
    EXPECT_EQ(locate_state().count, 42);
}

// The first search stops on the second "ab". If the old text is kept, Enter searches for it again
// and reaches the third. If it is cleared, Enter on the empty field searches nothing and the
// cursor stays on the second.
TEST_F(LocateTest, LocateKeySettingKeepsOrClearsTheLastText) {
    // "keep ": the last text is offered again; Enter takes it.
    setup().locate_key = 1;
    EXPECT_EQ(run("ab ab ab", locate("ab") + keys({KEY_ALT_L, KEY_ENTER, KEY_ENTER})), "ab ab Xab");
    setup().locate_key = 0;
    EXPECT_EQ(run("ab ab ab", locate("ab") + keys({KEY_ALT_L, KEY_ENTER, KEY_ENTER})), "ab Xab ab");
    EXPECT_EQ(locate_state().search_text[0], '\0');
}

// Like LocateCase but without the bells; expected shows the replacements as well as the X.
struct ReplaceCase {
    const char* name;
    const char* text;
    Keys keys;
    const char* expected;
};

TEST_F(LocateTest, ReplaceCases) {
    const ReplaceCase cases[] = {
        {"the first candidate is the one at the cursor", "cat cat", replace("cat", "dog", "n"),
         "dogX cat"},
        {"a by aa, Global, No query: each doubled once", "banana a", replace("a", "aa", "ng"),
         "baanaanaa aaX"},
        {"shorter and same length in one run", "the cat the", replace("the", "a", "ng"),
         "a cat aX"},
        {"ctrl-M in an LF file", "a-b\nc\n", replace("-", "\r", "n"), "a\nXb\nc\n"},
        {"ctrl-M in a CR LF file", "a-b\r\nc\r\n", replace("-", "\r", "n"), "a\r\nXb\r\nc\r\n"},
        {"old text across a line end", "ab\r\ncd", replace("b\rc", "-", "n"), "a-Xd"},
        {"ctrl-M matches LF line ends", "a\nb\nc\n", replace("\rb\r", "-", "n"), "a-Xc\n"},
        {"a lone CR first: ctrl-M gives CR LF", "a-b\rc", replace("-", "\r", "n"), "a\r\nXb\rc"},
        {"a match ending in a lone CR, the new text in an LF", "q\na-\rb\n",
         replace("-\r", "\rx", "n"), "q\na\nxXb\n"},
        {"N to every question with count 5", "a a a a a a a",
         replace("a", "b", "5") + text("NNNNN"), "a a a a aX a a"},
        {"Esc at the first question", "x a a", replace("a", "b") + keys({KEY_ESC}), "x Xa a"},
        {"Y, N, Y", "a a a a", replace("a", "b", "3") + text("yny"), "b a bX a"},
        {"backward: the cursor stays on each", "a a a",
         keys({KEY_END}) + replace("a", "bb", "bg") + text("YNY"), "Xbb a bb"},
        {"Global with questions starts at the top", "a x a",
         keys({KEY_END}) + replace("a", "b", "g") + text("YY"), "b x bX"},
        {"whole words and ignore case", "Cat cats CAT", replace("cat", "dog", "wign"),
         "dog cats dogX"},
        {"empty new text deletes", "a-b-c", replace("-", "", "NG"), "abXc"},
        {"ctrl-R repeats once from the cursor", "a a a",
         replace("a", "b", "n") + keys({KEY_CTRL_R}), "b bX a"},
    };
    for (const ReplaceCase& c : cases) {
        EXPECT_EQ(run(c.text, c.keys), c.expected) << c.name;
        reset_locate();
    }
}

// The size is judged after the line ends are expanded, so the same 40 ctrl-Ms are refused in one
// file and accepted in the other.
TEST_F(LocateTest, ReplacementLongerThanTheBufferIsRefused) {
    // 40 ctrl-Ms become 80 bytes in a CR LF file; in an LF file they fit.
    const std::string breaks(40, '\r');
    const int before = keyboard_bells();
    // The refusal takes the extra space: no blank appears in the saved text, and the X is at the
    // untouched start.
    EXPECT_EQ(run("a-b\r\n", replace("-", breaks) + keys({' '})), "Xa-b\r\n");
    EXPECT_GT(keyboard_bells(), before);
    EXPECT_EQ(run("a-b\n", replace("-", breaks, "n")), "a" + std::string(40, '\n') + "Xb\n");
}

TEST_F(LocateTest, AReplacementJoinsLinesPastSixteenBits) {
    const std::string long_line(40000, 'x');
    const std::string t = long_line + "\r\n" + long_line + "\r\nab\r\n";
    const std::string saved = run(t, replace("\r", "", "n") + keys({' '}));
    EXPECT_EQ(saved, long_line + " X" + long_line + "\r\nab\r\n");
}

// The fast path on a file much larger than the memory block, against a
// plain model of the same replacement.
std::string model_replace(std::string s, const std::string& from, const std::string& to,
                          bool backward) {
    // Forward, the search goes on behind the text just put in, so a replacement that contains the
    // old text is not replaced again. Backward, the next match must start before the last one. The
    // test for 0 is needed because at - 1 would wrap round to the largest size_t and search the
    // whole string again.
    size_t at = backward ? s.size() : 0;
    for (int n = 0; n < 9999; ++n) {
        at = backward ? (at == 0 ? std::string::npos : s.rfind(from, at - 1)) : s.find(from, at);
        if (at == std::string::npos) break;
        s.replace(at, from.size(), to);
        if (!backward) at += to.size();
    }
    return s;
}

TEST_F(LocateTest, GlobalReplaceOnPagedTextMatchesAModel) {
    const char* words[] = {"the", "cat", "then", "sat", "on", "a", "mat", "other", "x"};
    std::string t;
    unsigned seed = 7;
    for (int line = 0; line < 3000; ++line) {
        const int n = 1 + static_cast<int>(seed % 17);
        for (int w = 0; w < n; ++w) {
            seed = seed * 1103515245u + 12345u;
            t += words[(seed >> 16) % 9];
            t += ' ';
        }
        t += line % 3 == 1 ? "\n" : "\r\n";
    }
    ASSERT_GT(t.size(), 100000u);  // far more than the block holds
    start_on_a_small_block();
    struct Step {
        const char* from;
        const char* to;
        const char* options;
    } steps[] = {{"the", "THE", "ng"},      {"at", "ATAT", "ng"}, {"other", "o", "ng"},
                 {"then", "th\ren", "bng"}, {"a", "", "ng"},      {"t t", "t", "ng"},
                 {"sa", "sasa", "ng"}};
    for (const Step& s : steps) {
        const bool backward = s.options[0] == 'b';
        std::string to = s.to;
        if (to.find('\r') != std::string::npos) to.insert(to.find('\r') + 1, "\n");
        const std::string want = model_replace(t, s.from, to, backward);
        std::string got = run(t, replace(s.from, s.to, s.options) + keys({KEY_ALT_G, 'T'}));
        ASSERT_EQ(got.size(), want.size() + 1) << s.from;
        EXPECT_EQ(got.substr(1), want) << s.from;
        EXPECT_EQ(got[0], 'X');
    }
}

// Locate over text paged out after memory reads it where it lies: a text
// that is not there pages nothing, and a match far out brings in only the
// text around it. Matches across the windows the reading takes are found.
TEST_F(LocateTest, LocateReadsPagedTextWhereItLies) {
    std::string t;
    for (int i = 0; t.size() < 400000; ++i) t += "row " + std::to_string(i) + " of words\r\n";
    start_on_a_small_block();
    const StoreStats& stats = store_state().stats;
    struct Case {
        const char* what;
        size_t at;  // where the text is put, npos: nowhere
        const char* options;
    };
    const Case cases[] = {
        {"needle", std::string::npos, ""},
        {"needle", 300000, ""},
        {"NeedLe", 65536 * 3 + 40, "i"},  // across a window's end
        {"needle", 65536 * 2 - 3, "w"},
    };
    for (const Case& c : cases) {
        std::string file = t;
        if (c.at != std::string::npos) file.insert(c.at, " needle ");
        const uint64_t written = stats.swap_written_bytes;
        std::string want = file;
        if (c.at != std::string::npos)
            want.insert(c.at + 1, "X");
        else
            want.insert(0, "X");
        EXPECT_EQ(run(file, locate(c.what, c.options)), want) << c.at;
        // The load wrote the file's end once; the search adds at most the
        // memory's exchange for the match (no text is paged through memory).
        const uint64_t loaded = file.size() - 20000;
        EXPECT_LT(stats.swap_written_bytes - written, loaded + 65536) << c.at;
    }
}

// A Global replacement without questions keeps each marker on its
// character, and one inside a match goes to the start of its new text, as
// one replacement after another leaves them.
TEST_F(LocateTest, GlobalReplaceKeepsMarkersOnTheirCharacters) {
    std::string t;
    for (int i = 0; i < 3000; ++i) t += "aa bb aa bb\r\n";  // far more than one chunk
    start_on_a_small_block();
    struct Case {
        int rights;    // the marker's place on line 2
        size_t where;  // the X in the new text
    };
    const std::string line = "AAAA bb AAAA bb\r\n";
    for (Case c : {Case{3, 5}, Case{9, 13}, Case{7, 8}, Case{0, 0}}) {
        Keys k = keys({KEY_DOWN});
        for (int i = 0; i < c.rights; ++i) k = k + keys({KEY_RIGHT});
        k = k + keys({KEY_ALT_P, '1'}) + replace("aa", "AAAA", "ng") + keys({KEY_ALT_G, '1'});
        std::string want;
        for (int i = 0; i < 3000; ++i) want += line;
        want.insert(line.size() + c.where, "X");
        EXPECT_EQ(run(t, k), want) << c.rights;
    }
}

}  // namespace
