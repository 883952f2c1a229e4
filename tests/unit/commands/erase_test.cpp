// Character deletion and erase mode on the headless screen: the pending span
// (drawn as gone, one store deletion at the commit), deletions that take a
// line end, Backspace at the boundaries and with counts, erase mode's keys
// and what it leaves in the text, on the screen and in the undelete buffer.
#include "commands/erase.h"

#include <gtest/gtest.h>

#include <string>

#include "../editor/edit_window_fixture.h"
#include "commands/copy_move.h"
#include "editor/deletion.h"

namespace {

// Fixture that calls the deletion commands directly, without the dispatcher. A pending span
// therefore lasts until a test calls commit(), or until a deletion takes a line end.
class Deletion : public EditWindowTest {
   protected:
    void SetUp() override {
        EditWindowTest::SetUp();
        // The bell counter is a running total, so its value at the start is kept and bells() gives
        // the difference.
        bells_ = keyboard_bells();
    }
    // The count is passed as separate commands of one character, each settled, which is what lets
    // a span grow from key to key. backspace() instead hands its count to a single command.
    void minus(int times = 1) {
        for (int i = 0; i < times; ++i) {
            delete_char_command(v(), 1);
            settle();
        }
    }
    void backspace(int n = 1) {
        backspace_command(v(), n);
        // No dispatcher runs here, so the goal column is set by hand from the column the command
        // left.
        v().goal_col = v().col;
        settle();
    }
    // Stands in for the next key, which commits the pending deletion in the editing loop.
    void commit() { commit_pending_deletion(v()); }
    int bells() const { return keyboard_bells() - bells_; }
    // Erase mode with the keys, as the dispatcher runs it.
    void erase(std::initializer_list<KeyCode> k) {
        keys(k);
        erase_command(v(), 1);
        v().goal_col = v().col;
        settle();
    }
    int bells_ = 0;
};

// From index 2 the five deletions cover "cdefg". The screen shows "abhij" at once, while text()
// still has all ten letters until the commit.
TEST_F(Deletion, FiveKeypadMinusAreOneDeletionAtTheNextKey) {
    open("abcdefghij\r\nnext\r\n");
    place(2);
    minus(5);
    // Drawn as gone, still in the store.
    EXPECT_EQ(row(1), "abhij" + std::string(kEoln));
    EXPECT_EQ(text(), "abcdefghij\r\nnext\r\n");
    EXPECT_EQ(v().col, 3);
    commit();
    EXPECT_EQ(text(), "abhij\r\nnext\r\n");
    EXPECT_EQ(current().offset, 2);
    expect_consistent();
    expect_ok();
}

// One deletion takes CR and LF together. There is no commit() in this test: taking a line end
// changes the store straight away.
TEST_F(Deletion, DeletingALineEndJoinsTheLinesAtOnce) {
    open("ab\r\ncd\r\nef\r\n");
    place(2);
    minus();
    EXPECT_EQ(text(), "abcd\r\nef\r\n");
    EXPECT_EQ(rows()[0], "abcd" + std::string(kEoln));
    EXPECT_EQ(rows()[1], "ef" + std::string(kEoln));
    // Three lines became two, so the third row must be cleared and not keep the old "ef".
    EXPECT_EQ(rows()[2], "");
    expect_consistent();
    // An LF file the same way.
    open("ab\ncd\n");
    place(2);
    minus();
    EXPECT_EQ(text(), "abcd\n");
    expect_consistent();
    open("abcd\r\nef\r\n");
    // After a pending span, the line end goes with it in the same deletion.
    place(1);
    // The first three deletions leave "bcd" pending and the fourth reaches the line end. All of it
    // goes together, which leaves "a" joined to "ef".
    minus(4);
    EXPECT_EQ(text(), "aef\r\n");
    expect_consistent();
}

TEST_F(Deletion, DeleteAtTheTextEndBeeps) {
    open("ab");
    place(2);
    minus();
    EXPECT_EQ(bells(), 1);
    // The refused deletion must leave nothing pending, so the commit has nothing to remove.
    commit();
    EXPECT_EQ(text(), "ab");
}

TEST_F(Deletion, BackspaceCountsAndBoundaries) {
    struct Case {
        const char* what;
        const char* text;
        uint32_t at;
        int count;
        const char* after;
        int col, bells;
    };
    // A line end counts as one character whatever its form. In "across a line start" the count of
    // 3 takes "c", then CR LF, then "b", which leaves "a" + "d". The beep is for a Backspace that
    // removes nothing: a count of 3 at the top beeps once, and a count of 5 with two characters
    // before the cursor does not beep.
    const Case cases[] = {
        {"at the top: nothing, one beep", "abc\r\n", 0, 3, "abc\r\n", 1, 1},
        {"three in a line", "abcdef\r\n", 4, 3, "aef\r\n", 2, 0},
        {"at a line start joins to the line above", "ab\r\ncd\r\n", 4, 1, "abcd\r\n", 3, 0},
        {"across a line start", "ab\r\ncd\r\n", 5, 3, "ad\r\n", 2, 0},
        {"more than there is: no beep once one went", "ab\r\n", 2, 5, "\r\n", 1, 0},
        {"an LF file: at a line start", "ab\ncd\n", 3, 1, "abcd\n", 3, 0},
        {"a lone CR line end", "ab\rcd\r", 3, 2, "acd\r", 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open(c.text);
        place(c.at);
        // A count taken per case, since bells() would add up the beeps of the whole test.
        const int before = keyboard_bells();
        backspace(c.count);
        // Checked before the commit: the cursor has already moved back over the pending text.
        EXPECT_EQ(v().col, c.col);
        commit();
        EXPECT_EQ(text(), std::string(c.after) + "");
        EXPECT_EQ(keyboard_bells() - before, c.bells);
        expect_consistent();
        expect_ok();
    }
}

// Keypad minus takes the "c" after the cursor and Backspace the "b" before it. The span grows at
// both ends and becomes "bc", removed by one commit.
TEST_F(Deletion, KeypadMinusThenBackspaceGrowOneSpan) {
    open("abcdef\r\n");
    place(2);
    minus();
    backspace();
    EXPECT_EQ(row(1), "adef" + std::string(kEoln));
    EXPECT_EQ(v().col, 2);
    commit();
    EXPECT_EQ(text(), "adef\r\n");
    expect_consistent();
}

TEST_F(Deletion, EraseRightThreeTimesAndUndelete) {
    open("hello world\r\n");
    place(2);
    // Three Rights from index 2 mark "llo", and Del erases the marked text and ends the mode. The
    // cursor is then back in column 3, where the marking began.
    erase({KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, KEY_DEL});
    EXPECT_EQ(text(), "he world\r\n");
    EXPECT_EQ(undeleted(), "llo");
    EXPECT_EQ(v().col, 3);
    EXPECT_EQ(row(1), "he world" + std::string(kEoln));
    EXPECT_EQ(screen_row_attrs(4).substr(0, 5), "1F*80");  // no highlight left
    expect_consistent();
    // The cursor has not moved since the erase, so Undelete restores the original line and again
    // leaves the cursor in front of the text.
    undelete_command(v(), 1);
    EXPECT_EQ(text(), "hello world\r\n");
    EXPECT_EQ(current().offset, 2);
    expect_consistent();
}

TEST_F(Deletion, EraseKeys) {
    struct Case {
        const char* what;
        uint32_t at;
        std::vector<KeyCode> keys;
        const char* erased;
    };
    const std::string sample = "one two  three\r\nfour five\r\nsix\r\n";
    // The anchor is where erase mode began, and no key marks text before it. Several cases end
    // with a Right to show this: had Left gone past the anchor, the last Right would not leave
    // exactly "t" marked. For "Down keeps the goal column", index 4 is column 5, which on the
    // second line is index 20, so bytes 4 to 19 go.
    const Case cases[] = {
        {"Left never passes the anchor", 4, {KEY_LEFT, KEY_LEFT, KEY_RIGHT, KEY_DEL}, "t"},
        {"Home stops at the anchor", 4, {KEY_RIGHT, KEY_RIGHT, KEY_HOME, KEY_RIGHT, KEY_DEL}, "t"},
        {"End then Right takes the line end", 4, {KEY_END, KEY_RIGHT, KEY_ALT_E}, "two  three\r\n"},
        {"Down keeps the goal column", 4, {KEY_DOWN, KEY_DEL}, "two  three\r\nfour"},
        {"Down then Up is back at the anchor", 4, {KEY_DOWN, KEY_UP, KEY_RIGHT, KEY_DEL}, "t"},
        {"Enter goes to the next line's start", 4, {KEY_ENTER, KEY_DEL}, "two  three\r\n"},
        {"Up at the anchor's line stops at it", 20, {KEY_UP, KEY_UP, KEY_RIGHT, KEY_DEL}, " "},
        {"ctrl-Right to the next word", 0, {KEY_CTRL_RIGHT, KEY_CTRL_RIGHT, KEY_DEL}, "one two  "},
        {"ctrl-Left back over a word",
         0,
         {KEY_CTRL_RIGHT, KEY_CTRL_RIGHT, KEY_CTRL_LEFT, KEY_DEL},
         "one "},
        {"ctrl-Left at the anchor", 4, {KEY_CTRL_LEFT, KEY_RIGHT, KEY_DEL}, "t"},
        {"Space to the next blank", 0, {' ', ' ', KEY_DEL}, "one two"},
        {"Tab marks at least once", 3, {KEY_TAB, KEY_DEL}, " two"},
        {"a count repeats Right", 0, {KEY_KP3, KEY_RIGHT, KEY_DEL}, "one"},
        {"Del at once: nothing", 4, {KEY_DEL}, ""},
        {"Esc after marking: nothing", 4, {KEY_RIGHT, KEY_DOWN, KEY_ESC}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open(sample);
        place(c.at);
        const int col = v().col;
        const int row_before = v().row;
        std::vector<uint16_t> words;
        for (KeyCode k : c.keys) words.push_back(key_word_of(k));
        use_key_script(words);
        erase_command(v(), 1);
        v().goal_col = v().col;
        settle();
        std::string want = sample;
        // The model removes as many bytes as c.erased has, starting at the anchor. An empty string
        // therefore means the text is unchanged.
        want.erase(c.at, std::string(c.erased).size());
        EXPECT_EQ(text(), want + "");
        EXPECT_EQ(v().col, col);
        EXPECT_EQ(v().row, row_before);
        // Whichever way the mode ends, the cursor is back at the anchor, even after marking down
        // into another line.
        EXPECT_TRUE(pos_equal(current(), pos_at(c.at)));
        // The sample has three lines, and the highlight must be gone from all their rows, after
        // Esc as well as after Del.
        for (int r = 4; r <= 6; ++r) {
            EXPECT_EQ(screen_row_attrs(r).find("17"), std::string::npos)
                << "highlight left on " << r;
        }
        expect_consistent();
    }
}

// The three refused keys beep but neither end the mode nor mark anything, so the Right that
// follows marks just the "a".
TEST_F(Deletion, PgUpPgDnInsBeepInEraseMode) {
    open("abc\r\n");
    erase({KEY_PGUP, KEY_PGDN, KEY_INS, KEY_RIGHT, KEY_DEL});
    EXPECT_EQ(bells(), 3);
    EXPECT_EQ(text(), "bc\r\n");
}

TEST_F(Deletion, EraseMoreThanTheBufferHoldsAsks) {
    const std::string line = std::string(62, 'x') + "\r\n";
    std::string big;
    for (int i = 0; i < 70; ++i) big += line;  // 4,480 bytes
    open(big);
    // Down from the start of a line marks one whole line, 62 x's and CR LF, which makes 64 bytes.
    erase({KEY_DOWN, KEY_DEL});  // a small one first: it stays in the buffer
    ASSERT_EQ(undeleted(), big.substr(0, 64));
    const std::string rest = big.substr(64);
    // The keypad digits make a count of 80, more than the 69 lines left, so Down runs to the end
    // of the text. That marks 4,416 bytes, too many for the 4,096-byte buffer, and the question
    // comes.
    std::vector<uint16_t> k = script_keys({KEY_KP8, KEY_KP0, KEY_DOWN, KEY_DEL, 'n'});
    use_key_script(k);
    erase_command(v(), 1);
    EXPECT_EQ(text(), rest + "");  // declined: nothing erased
    EXPECT_EQ(undeleted(), big.substr(0, 64));
    // After the n the cursor has to come back from the end of the text to the anchor, at the top.
    EXPECT_EQ(v().row, 1);
    EXPECT_EQ(v().col, 1);
    expect_consistent();
    use_key_script(script_keys({KEY_KP8, KEY_KP0, KEY_DOWN, KEY_DEL, 'Y'}));
    erase_command(v(), 1);
    EXPECT_EQ(text(), "");
    // Y erases without saving: the buffer still holds the line from the first erase.
    EXPECT_EQ(undeleted(), big.substr(0, 64));
    expect_consistent();
}

}  // namespace
