// Typing on a headless screen: a small text in the edit window, keys handed
// to the typing operations as the editing loop hands them (flush before a
// non-typing key, the sideways scroll before every key), then the stored
// bytes, the screen rows and the cursor. Typing seen only in the text and
// the cursor is in tests/scenarios.
#include "editor/typing.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "editor/editor.h"
#include "editor/view.h"
#include "screen_text.h"
#include "settings/setup_values.h"
#include "store/cells.h"
#include "store/check.h"
#include "store/edit.h"
#include "store/swap.h"
#include "store/textpos.h"
#include "store_fixture.h"
#include "tab_stops.h"
#include "ui/video.h"
#include "ui/window.h"

namespace {

constexpr uint8_t kEnter = 157;
constexpr uint8_t kCtrlM = 13;
constexpr uint8_t kTabKey = 9;
constexpr uint8_t kKeypadPlus = 159;
constexpr uint8_t kRight = 161;

class TypingTest : public StoreTest {
   protected:
    void SetUp() override {
        StoreTest::SetUp();
        screen_reset_marked();
        video_init();
        open_window(false, 0, 0, 27, 82, "", "", kClassMainEdit);
        // The edit window: screen rows 4 to 25, columns 1 to 80.
        edit = open_window(false, 3, 0, 24, 82, "t.txt", "", kClassMainEdit);
        ASSERT_NE(edit, nullptr);
    }

    View& v() { return editor().view; }

    // Loads text, puts the cursor at byte index at and paints the window.
    void start(const std::string& text, uint32_t at = 0, bool insert = true) {
        ASSERT_EQ(load(text), 1);
        editor().insert_mode = insert;
        set_view_window(v(), edit);
        set_first_column(v(), 1);
        window_goto(edit, 1, 1);
        clear_to_window_end(edit);
        cur_pos(kCurrent) = pos_at(at);
        v().row = static_cast<int16_t>(cur_pos(kCurrent).line + 1);
        v().col = static_cast<int16_t>(display_column(cur_pos(kCurrent)));
        TextPos p = cur_pos(kWindowTop);
        for (int r = 1; r <= edit->inner_rows && draw_text_row(v(), &p, r, 1); ++r) {
        }
    }

    // One key as the editing loop handles it.
    void key(uint8_t k) {
        PendingInsert& pi = store_state().pending;
        if (k >= 32 && k <= 126) {
            if (editor().insert_mode) {
                type_insert(v(), typed_key(k));
            } else {
                type_overwrite(v(), typed_key(k));
            }
        } else {
            if (k != kKeypadPlus || pi.last + 1 >= 1024)
                (void)pending_flush(&pi, &cur_pos(kCurrent));
            if (k == kTabKey && editor().insert_mode) type_insert(v(), typed_key(k));
            if (k == kEnter) break_line(v());
            if (k == kCtrlM) open_line(v());
            if (k == kKeypadPlus) insert_blank(v());
            if (k == kRight) {  // enough of char right for these tests
                const uint8_t c = pos_byte(cur_pos(kCurrent));
                next_char(&cur_pos(kCurrent));
                v().col = static_cast<int16_t>(next_column(c, v().col));
            }
        }
        show_columns(v(), cur_pos(kWindowTop), v().col, v().col);
    }
    void keys(const std::string& s) {
        for (char c : s) key(static_cast<uint8_t>(c));
    }
    // The text as stored once everything held is flushed.
    std::string stored() {
        EXPECT_EQ(pending_flush(&store_state().pending, &cur_pos(kCurrent)), 1);
        expect_ok();
        return text();
    }
    // Window row r as text.
    static std::string row(int r) { return screen_row_text(r + 3); }
    int cursor_line() const { return cur_pos(kCurrent).line; }

    Window* edit = nullptr;
};

const std::string kEoln = "\xC2\xAB";  // the built-in eoln symbol 174, CP437 "«"

TEST_F(TypingTest, TabInInsertModeByTabConversion) {
    use_tab_stops_8_to_80();
    struct Case {
        uint16_t conversion;
        std::string text;
    };
    for (const Case& c : {Case{1, "       x\r\n"}, Case{0, "\tx\r\n"}}) {
        SCOPED_TRACE(c.conversion);
        start("x\r\n");
        ::setup().tab_conversion = c.conversion;
        key(kTabKey);
        EXPECT_EQ(v().col, 8);
        EXPECT_EQ(row(1), "       x" + kEoln);
        EXPECT_EQ(stored(), c.text);
    }
}

TEST_F(TypingTest, InsertRedrawsTheRestOfTheRow) {
    start("abcd\r\nnext\r\n", 2);
    keys("X@");
    EXPECT_EQ(row(1), "abX@cd" + kEoln);
    EXPECT_EQ(v().col, 5);
    EXPECT_EQ(stored(), "abX@cd\r\nnext\r\n");
    EXPECT_EQ(cur_pos(kCurrent).offset, 4);
}

TEST_F(TypingTest, ReachingTheRightEdgeStoresWhatIsHeld) {
    start("\r\n");
    const PendingInsert& pi = store_state().pending;
    for (int i = 0; i < 78; ++i) type_insert(v(), typed_key('a'));
    EXPECT_EQ(pi.last, 77);
    type_insert(v(), typed_key('a'));  // the cursor reaches column 80, the last shown
    EXPECT_EQ(pi.last, -1);
    EXPECT_EQ(text(), std::string(79, 'a') + "\r\n");
}

TEST_F(TypingTest, OverwriteAtALineEndExtendsTheLine) {
    start("ab\r\ncd\r\n", 1, false);
    keys("XYZ");
    EXPECT_EQ(row(1), "aXYZ" + kEoln);
    EXPECT_EQ(row(2), "cd" + kEoln);
    EXPECT_EQ(v().col, 5);
    EXPECT_EQ(stored(), "aXYZ\r\ncd\r\n");
}

TEST_F(TypingTest, OverwriteAtTheEndOfTheTextExtendsIt) {
    start("ab", 2, false);
    keys("cd");
    EXPECT_EQ(row(1), "abcd");
    EXPECT_EQ(stored(), "abcd");
}

TEST_F(TypingTest, OverwriteOnATabRedrawsTheRestOfTheRow) {
    use_tab_stops_8_to_80();
    start("a\tbc\r\n", 1, false);
    EXPECT_EQ(row(1), "a      bc" + kEoln);
    key('X');
    EXPECT_EQ(row(1), "aXbc" + kEoln);
    EXPECT_EQ(v().col, 3);
    EXPECT_EQ(text(), "aXbc\r\n");  // in the store at once
    EXPECT_EQ(store_state().slots[store_state().current_slot].changed, 1);
    key('Y');
    EXPECT_EQ(row(1), "aXYc" + kEoln);
    EXPECT_EQ(stored(), "aXYc\r\n");
}

// 64 characters of words, so that the 66th character typed passes margin 65.
const std::string kWords = "aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk llll mmmm";
// A line of 64 characters after an indentation, ending in " mmmm".
std::string words_after(const std::string& indent) {
    const std::string tail = kWords.substr(kWords.find(" cccc"));
    return indent + std::string(64 - tail.size() - indent.size(), 'a') + tail;
}

TEST_F(TypingTest, WordWrapMovesTheLastWordDown) {
    struct Case {
        uint16_t auto_indent;
        std::string indent;  // of the typed line
        std::string next;    // how the wrapped line starts
    };
    for (const Case& c :
         {Case{0, "", ""}, Case{1, "", ""}, Case{0, "    ", ""}, Case{1, "    ", "    "}}) {
        SCOPED_TRACE(c.auto_indent);
        SCOPED_TRACE(c.indent);
        start("\r\nend\r\n");
        ::setup().word_wrap = 1;
        ::setup().auto_indent = c.auto_indent;
        const std::string line = words_after(c.indent);
        keys(line + "xy");  // x is the 65th column, y the 66th
        EXPECT_EQ(cursor_line(), 1);
        EXPECT_EQ(v().row, 2);
        EXPECT_EQ(v().col, static_cast<int>(c.next.size()) + 7);
        const std::string kept = line.substr(0, line.size() - 5);
        EXPECT_EQ(row(1), kept + kEoln);
        EXPECT_EQ(row(2), c.next + "mmmmxy" + kEoln);
        EXPECT_EQ(row(3), "end" + kEoln);
        EXPECT_EQ(stored(), kept + "\r\n" + c.next + "mmmmxy\r\nend\r\n");
    }
}

TEST_F(TypingTest, WordWrapBreaksInTheStoredLine) {
    // The last blank lies in the stored text: the held "x" goes in first, and
    // the rest of the line moves down with the word.
    start(kWords + " tail\r\n", static_cast<uint32_t>(kWords.size()));
    ::setup().word_wrap = 1;
    keys("xy");
    EXPECT_EQ(editor().wrap_count, 2);
    EXPECT_EQ(editor().wrap_point.offset, kWords.size() - 5);
    EXPECT_EQ(v().col, 7);
    EXPECT_EQ(row(1), kWords.substr(0, kWords.size() - 5) + kEoln);
    EXPECT_EQ(row(2), "mmmmxy tail" + kEoln);
    EXPECT_EQ(stored(), kWords.substr(0, kWords.size() - 5) + "\r\nmmmmxy tail\r\n");
}

TEST_F(TypingTest, WordWrapPastTheWindowEdgeBringsTheCursorBack) {
    // Margin 100: the view has scrolled right when the wrap sends the cursor
    // back to column 6 of the new line.
    start("\r\n");
    ::setup().word_wrap = 1;
    ::setup().right_margin = 100;
    const std::string line = kWords + " " + kWords.substr(0, 34) + " nnnn";  // 104 columns
    keys(line + "z");
    EXPECT_EQ(v().col, 6);
    EXPECT_EQ(v().first_col, 1);
    EXPECT_EQ(row(1), line.substr(0, 79));  // column 80 is a blank
    EXPECT_EQ(row(2), "nnnnz" + kEoln);
    EXPECT_EQ(stored(), line.substr(0, line.size() - 5) + "\r\nnnnnz\r\n");
}

TEST_F(TypingTest, OverwriteWrapsToo) {
    start(kWords + "ab\r\n", static_cast<uint32_t>(kWords.size()), false);
    ::setup().word_wrap = 1;
    keys("xyz");
    EXPECT_EQ(stored(), kWords.substr(0, kWords.size() - 5) + "\r\nmmmmxyz\r\n");
    EXPECT_EQ(v().row, 2);
    EXPECT_EQ(v().col, 8);
    EXPECT_EQ(row(2), "mmmmxyz" + kEoln);
}

TEST_F(TypingTest, EnterMidLineWithAutoIndent) {
    use_tab_stops_8_to_80();
    ::setup().auto_indent = 1;
    ::setup().tab_conversion = 0;
    start("  \tab cd\r\nz\r\n", 6);
    key(kEnter);
    EXPECT_EQ(stored(), "  \tab \r\n\tcd\r\nz\r\n");  // width 7: one tab
    EXPECT_EQ(v().row, 2);
    EXPECT_EQ(v().col, 8);
    EXPECT_EQ(row(1), "       ab " + kEoln);
    EXPECT_EQ(row(2), "       cd" + kEoln);
    EXPECT_EQ(row(3), "z" + kEoln);
    ::setup().tab_conversion = 1;
    key(kEnter);
    // The line above held only its tab: it is emptied.
    EXPECT_EQ(stored(), "  \tab \r\n\r\n       cd\r\nz\r\n");
}

TEST_F(TypingTest, EnterOnAScrolledViewReturnsToTheLeftEdge) {
    ::setup().auto_indent = 1;
    const std::string head = "  " + std::string(95, 'h');
    start(head + "tail\r\n", static_cast<uint32_t>(head.size()));
    show_columns(v(), cur_pos(kWindowTop), v().col, v().col);
    ASSERT_GT(v().first_col, 1);
    key(kEnter);
    EXPECT_EQ(v().first_col, 1);
    EXPECT_EQ(v().col, 3);
    EXPECT_EQ(row(1), head.substr(0, 80));
    EXPECT_EQ(row(2), "  tail" + kEoln);
    EXPECT_EQ(stored(), head + "\r\n  tail\r\n");
}

TEST_F(TypingTest, EnterWithAnIndentationWiderThanTheWindow) {
    // The new line's cursor lies right of the window: the indentation goes in
    // before the sideways scroll paints the row from the stored text.
    ::setup().auto_indent = 1;
    ::setup().tab_conversion = 1;
    const std::string indent(90, ' ');
    start(indent + "ab\r\n", 91);
    key(kEnter);
    EXPECT_EQ(v().col, 91);
    ASSERT_GT(v().first_col, 1);
    EXPECT_EQ(row(2), (indent + "b").substr(v().first_col - 1) + kEoln);
    EXPECT_EQ(stored(), indent + "a\r\n" + indent + "b\r\n");
}

TEST_F(TypingTest, IndentFillUsesTabsThenBlanks) {
    use_tab_stops_8_to_80();
    struct Case {
        int w;
        uint16_t conversion;
        std::string held;
    };
    for (const Case& c : {Case{10, 0, "\t   "}, Case{7, 0, "\t"}, Case{16, 0, "\t\t "},
                          Case{10, 1, std::string(10, ' ')}, Case{0, 0, ""}}) {
        SCOPED_TRACE(c.w);
        start("\r\n");
        ::setup().tab_conversion = c.conversion;
        indent_fill(v(), c.w);
        EXPECT_EQ(v().col, c.w + 1);
        EXPECT_EQ(stored(), c.held + "\r\n");
        EXPECT_EQ(display_column(cur_pos(kCurrent)), c.w + 1);
    }
}

TEST_F(TypingTest, EnterAfterABlankOnlyLineEmptiesIt) {
    ::setup().auto_indent = 1;
    start("    \r\nz\r\n", 4);
    key(kEnter);
    EXPECT_EQ(row(1), kEoln);
    EXPECT_EQ(v().col, 5);
    keys("q");
    EXPECT_EQ(stored(), "\r\n    q\r\nz\r\n");
    EXPECT_EQ(row(2), "    q" + kEoln);
}

TEST_F(TypingTest, EnterNearTheBottomScrollsTheRowsAbove) {
    std::string text;
    for (int i = 1; i <= 30; ++i) text += "line" + std::to_string(i) + "\r\n";
    start(text, static_cast<uint32_t>(text.find("line21")) + 4);
    ASSERT_EQ(v().row, 21);
    key(kEnter);
    EXPECT_EQ(v().row, 21);
    EXPECT_EQ(cur_pos(kWindowTop).line, 1);
    EXPECT_EQ(row(1), "line2" + kEoln);
    EXPECT_EQ(row(20), "line" + kEoln);
    EXPECT_EQ(row(21), "21" + kEoln);
    EXPECT_EQ(row(22), "line22" + kEoln);
}

TEST_F(TypingTest, CtrlMPushesTheRestDownAndLeavesTheCursor) {
    start("abcdef\r\nz\r\n", 3);
    key(kCtrlM);
    EXPECT_EQ(text(), "abc\r\ndef\r\nz\r\n");
    EXPECT_EQ(v().row, 1);
    EXPECT_EQ(v().col, 4);
    EXPECT_EQ(cur_pos(kCurrent).line, 0);
    EXPECT_EQ(cur_pos(kCurrent).offset, 3);
    EXPECT_EQ(row(1), "abc" + kEoln);
    EXPECT_EQ(row(2), "def" + kEoln);
    EXPECT_EQ(row(3), "z" + kEoln);
    keys("X");
    EXPECT_EQ(stored(), "abcX\r\ndef\r\nz\r\n");
}

TEST_F(TypingTest, KeypadPlusInsertsBlanksWithoutMoving) {
    start("abc\r\n", 1);
    for (int i = 0; i < 3; ++i) key(kKeypadPlus);
    EXPECT_EQ(v().col, 2);
    EXPECT_EQ(row(1), "a   bc" + kEoln);
    key('X');
    EXPECT_EQ(row(1), "aX   bc" + kEoln);
    EXPECT_EQ(stored(), "aX   bc\r\n");
    EXPECT_EQ(cur_pos(kCurrent).offset, 2);
}

TEST_F(TypingTest, OverwriteAfterKeypadPlusReplacesTheFirstBlank) {
    start("abc\r\n", 1, false);
    key(kKeypadPlus);
    key(kKeypadPlus);
    key('X');
    EXPECT_EQ(stored(), "aX bc\r\n");
    EXPECT_EQ(row(1), "aX bc" + kEoln);
}

// However long the run of typing keys, nothing is held past the buffer and
// nothing typed is lost.
TEST_F(TypingTest, LongRunsOfTypingLoseNothing) {
    const std::string typed = [] {
        std::string s;
        for (int i = 0; i < 3000; ++i) s += static_cast<char>('a' + i % 26);
        return s;
    }();
    struct Case {
        bool insert;
        std::string text;
        uint32_t at;
    };
    for (const Case& c : {Case{true, "<>\r\n", 1}, Case{false, "<\r\n", 1}}) {
        SCOPED_TRACE(c.insert);
        start(c.text, c.at, c.insert);
        keys(typed);
        EXPECT_LE(store_state().pending.last + 1, 1024);
        EXPECT_EQ(v().col, 3002);
        // The row shows what it holds, though much of it was held when shown.
        const std::string line = "<" + typed + (c.insert ? ">" : "");
        EXPECT_EQ(row(1), line.substr(v().first_col - 1) + kEoln);
        EXPECT_EQ(stored(), line + "\r\n");
    }
}

TEST_F(TypingTest, FullBufferIsFlushedBeforeItWouldOverflow) {
    start("ab\r\n", 1);
    PendingInsert& pi = store_state().pending;
    // Keypad plus without a flush, as the loop allows below 1024 held bytes.
    for (int i = 0; i < 3000; ++i) {
        insert_blank(v());
        ASSERT_LE(pi.last + 1, 1024);
    }
    EXPECT_EQ(stored(), "a" + std::string(3000, ' ') + "b\r\n");

    // A break when a single byte is free: the CR LF needs two.
    start("ab\r\n", 1);
    for (int i = 0; i < 1023; ++i) insert_blank(v());
    break_line(v());
    EXPECT_LE(pi.last + 1, 1024);
    EXPECT_EQ(stored(), "a\r\n" + std::string(1023, ' ') + "b\r\n");

    // A tab to a far stop, as spaces.
    start("ab\r\n", 1);
    ::setup().tab_conversion = 1;
    ::setup().tab_stops[0] = 3000;
    type_insert(v(), typed_key(kTabKey));
    EXPECT_EQ(v().col, 3000);
    EXPECT_EQ(stored(), "a" + std::string(2998, ' ') + "b\r\n");
}

// Random typing in the middle of a text larger than memory, so that flushes
// and wraps run into paged text: the store stays sound, and only whitespace
// is ever added or removed around the typed characters.
TEST_F(TypingTest, RandomTypingOnPagedTextKeepsEveryTypedCharacter) {
    setup(paragraphs_for_text_area(24000));
    std::string text;
    for (int i = 0; text.size() < 80000; ++i) {
        text += (i % 7 == 0 ? "    " : "") + std::string("word ") + std::to_string(i) + " more";
        text += i % 3 == 0 ? "\r\n" : " ";
    }
    const uint32_t at = static_cast<uint32_t>(text.find("word 900 "));
    start(text.substr(0, 0));
    ASSERT_EQ(load(text), 1);
    cur_pos(kCurrent) = pos_at(at);
    cur_pos(kWindowTop) = cur_pos(kCurrent);
    to_line_start(&cur_pos(kWindowTop));
    v().row = 1;
    make_resident(&cur_pos(kCurrent));
    v().col = static_cast<int16_t>(display_column(cur_pos(kCurrent)));
    ::setup().word_wrap = 1;
    ::setup().auto_indent = 1;
    ::setup().right_margin = 40;
    ASSERT_GT(store_state().swap_used, 0);

    auto solid = [](const std::string& s) {
        std::string out;
        for (char c : s) {
            if (c != ' ' && c != '\t' && c != '\r' && c != '\n') out += c;
        }
        return out;
    };
    const uint64_t written = store_state().stats.swap_written_bytes;
    std::mt19937 random(5);
    std::string typed;
    const std::string choices = "abcdefgh   ";
    for (int step = 0; step < 3000; ++step) {
        const unsigned r = random() % 40;
        if (r == 0) {
            key(kEnter);
        } else if (r == 1) {
            key(kCtrlM);
        } else if (r == 2) {
            key(kKeypadPlus);
        } else if (r == 3) {
            key(kTabKey);
        } else {
            const char c = choices[random() % choices.size()];
            if (c != ' ') typed += c;
            key(static_cast<uint8_t>(c));
        }
        ASSERT_LE(store_state().pending.last + 1, 1024);
        if (step % 500 == 0) expect_ok();
    }
    EXPECT_GT(store_state().stats.swap_written_bytes, written);  // typing paged text out
    const std::string before = solid(text.substr(0, at));
    const std::string after = solid(text.substr(at));
    EXPECT_EQ(solid(stored()), before + typed + after);
}

}  // namespace
