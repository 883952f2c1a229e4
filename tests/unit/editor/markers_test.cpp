// Markers on the headless screen: the POINTER menu's items, tags before the
// marked character with the cursor shifted along, an old tag removed when its
// marker moves, the view scrolled for a tag at the right edge, and the
// tags gone at the next key of the editing loop.
#include "editor/markers.h"

#include <gtest/gtest.h>

#include <string>

#include "edit_window_fixture.h"
#include "editor_screen.h"
#include "fake_help.h"

namespace {

// The screen as it stood when a menu last asked for its help page (H).
std::string seen(int from, int to) {
    return fake_help().rows_between(from, to);
}

class Markers : public EditWindowTest {
   protected:
    // alt-P with the keys for its menu.
    void pointer(std::initializer_list<KeyCode> k) {
        keys(k);
        pointer_command(v(), 1);
    }
    // What the loop does before the next key.
    void next_key() {
        remove_tags(v());
        v().col = static_cast<int16_t>(display_column(current()));
    }
    static uint8_t attr(int window_row, int col) {
        return screen_cell(2 + window_row, col - 1)->attr;
    }
};

TEST_F(Markers, MenuListsAllEightWithTheLinesOfTheSetOnes) {
    use_fake_help();
    open(numbered_lines(130));
    pointer({'H', KEY_ESC});
    const std::string menu = seen(3, 14);
    EXPECT_NE(menu.find("POINTER"), std::string::npos) << menu;
    for (const char* item : {"║ 1   ", "║ 8   ", "║ Help"})
        EXPECT_NE(menu.find(item), std::string::npos) << item;

    place(static_cast<uint32_t>(numbered_lines(119).size()));  // line 120
    pointer({'3'});
    EXPECT_EQ(current().line, 119);
    EXPECT_TRUE(pos_equal(cur_pos(2), current()));
    next_key();
    repaint_view(v(), kSelNormal);
    pointer({'H', KEY_ESC});
    const std::string after = seen(3, 14);
    EXPECT_NE(after.find("3    120"), std::string::npos) << after;
    EXPECT_NE(after.find("║ 2  "), std::string::npos) << after;
}

TEST_F(Markers, TagBeforeTheCursorCharacterAndTheCursorMovesWithIt) {
    open("hello world\r\nsecond line\r\n");
    place(6);  // "w"
    ASSERT_EQ(v().col, 7);
    pointer({'2'});
    EXPECT_EQ(row(1), "hello [2]world" + std::string(kEoln));
    EXPECT_EQ(attr(1, 7), view_window(v())->attr_highlight);
    EXPECT_EQ(attr(1, 9), view_window(v())->attr_highlight);
    EXPECT_EQ(attr(1, 10), view_window(v())->attr_normal);
    EXPECT_EQ(v().col, 10);
    EXPECT_EQ(v().tags_shown, 1);
    next_key();
    EXPECT_EQ(row(1), "hello world" + std::string(kEoln));
    EXPECT_EQ(v().col, 7);
    EXPECT_EQ(v().tags_shown, 0);
    expect_consistent();

    // A tag earlier on the cursor's line shifts the cursor too; tags on other
    // lines do not.
    place(9);  // "l" of world
    pointer({'5'});
    EXPECT_EQ(row(1), "hello [2]wor[5]ld" + std::string(kEoln));
    EXPECT_EQ(v().col, 10 + 6);
    next_key();
    place(13 + 3);  // "o" of second
    pointer({KEY_ESC});
    EXPECT_EQ(row(1), "hello [2]wor[5]ld" + std::string(kEoln));
    EXPECT_EQ(row(2), "sec" + std::string("ond line") + kEoln);
    EXPECT_EQ(v().col, 4);
}

TEST_F(Markers, SettingAMarkerAgainRemovesItsOldTag) {
    open("first\r\nsecond\r\nthird\r\n");
    place(2);
    pointer({'1'});
    EXPECT_EQ(row(1), "fi[1]rst" + std::string(kEoln));
    next_key();
    place(15);  // "third"
    pointer({'1'});
    EXPECT_EQ(row(1), "first" + std::string(kEoln));
    EXPECT_EQ(row(3), "[1]third" + std::string(kEoln));
    EXPECT_EQ(v().col, 4);
    // Again at the same place: one tag, the cursor still on its character.
    next_key();
    pointer({'1'});
    EXPECT_EQ(row(3), "[1]third" + std::string(kEoln));
    EXPECT_EQ(v().col, 4);
}

TEST_F(Markers, MarkerAtTheTextEndGetsNoTag) {
    open("ab");
    place(2);
    pointer({'4'});
    EXPECT_EQ(row(1), "ab");
    EXPECT_EQ(v().col, 3);
}

TEST_F(Markers, TagAtTheRightEdgeScrollsTheViewFirst) {
    std::string line;
    for (int i = 0; i < 100; ++i) line += static_cast<char>('a' + i % 26);
    open(line + "\r\n");
    place(77);  // column 78
    ASSERT_EQ(v().first_col, 1);
    pointer({'1'});
    EXPECT_EQ(v().col, 81);
    EXPECT_GE(v().last_col, 82);
    const int screen = v().col - v().h_offset;
    EXPECT_EQ(screen_cell(3, screen - 1)->ch, line[77]);  // the cursor's character
    EXPECT_EQ(screen_cell(3, screen - 4)->ch, '[');       // its tag
    EXPECT_EQ(screen_cell(3, screen - 5)->ch, line[76]);
    next_key();
    settle();
    expect_consistent();
}

class MarkersInTheLoop : public EditorScreenTest {};

TEST_F(MarkersInTheLoop, TheNextKeyRemovesTheTagsAndGotoListsTheMarker) {
    start();
    use_fake_help();
    write_file("m.txt", "one\r\ntwo\r\n\x1A");
    edit("m.txt", script_keys({KEY_DOWN, KEY_RIGHT, KEY_ALT_P, '6', KEY_RIGHT, KEY_ALT_G, 'H',
                               KEY_ESC, KEY_ALT_Q, 'A'}));
    EXPECT_EQ(fake_help().rows[4].substr(0, 6), "two" + std::string(kEoln) + " ");
    EXPECT_EQ(fake_help().rows[1].substr(18, 4), "   3");  // the column without the tag
    EXPECT_NE(seen(3, 10).find("6      2"), std::string::npos) << seen(3, 10);
}

}  // namespace
