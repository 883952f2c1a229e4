// Views on the headless screen: opening a file, the centred repaint and where
// it puts the cursor line, sideways scrolling in steps, the repaint abandoned
// for paging keys typed ahead, partial repaints and the typed tail.
#include <gtest/gtest.h>

#include <string>

#include "edit_window_fixture.h"
#include "store/edit.h"
#include "tab_stops.h"

namespace {

// Paints an editor view over a loaded text and checks the rows read back from the headless screen
// against strings worked out by hand. The cursor's place in the text is current(), while v() holds
// its row, its column and the band of columns shown, and writing to one does not update the other.
// repaint_view() finds the row itself, but a test that sets current() before a partial repaint
// sets row and col too. After a sideways move, settle() has to run before the shown columns are
// checked. TypeAhead adds scripted keys and the editor's one pending key; TypedTail adds typed
// text not yet in the store.
class ViewTest : public EditWindowTest {
   protected:
    // Current to the start of 1-based line n, then the view re-centred.
    void centre_on_line(int n) {
        current() = cur_pos(kTop);
        // The line number is tested first, so n = 1 moves nothing; a zero from next_line() also
        // ends the loop, so an n beyond the text cannot spin.
        while (line() < n && next_line(&current())) {
        }
        repaint_view(v(), kSelNormal);
    }
};

TEST_F(ViewTest, OpeningShowsTheFirstLineOnRowOneAndBlankRowsBelowTheText) {
    open("first\r\nsecond\r\nlast");
    EXPECT_EQ(v().row, 1);
    EXPECT_EQ(v().col, 1);
    EXPECT_EQ(v().goal_col, 1);
    EXPECT_EQ(v().first_col, 1);
    EXPECT_EQ(v().last_col, 80);
    EXPECT_EQ(v().h_offset, 0);
    EXPECT_EQ(line(), 1);
    // No size figures: this fixture installs no show_size hook.
    EXPECT_EQ(screen_row_text(2),
              "Line:     1  Col:    1    Overwrite                     Size:       Free:");
    EXPECT_EQ(row(1), std::string("first") + kEoln);
    EXPECT_EQ(row(2), std::string("second") + kEoln);
    EXPECT_EQ(row(3), "last");  // no line break: no symbol
    for (int r = 4; r <= kHeight; ++r) EXPECT_EQ(row(r), "") << r;
    expect_consistent();
}

TEST_F(ViewTest, OpeningClearsTheMarkers) {
    ASSERT_EQ(load(numbered_lines(5)), 1);
    // Set between load() and init_view(), which is why open() is not used here: with no marker
    // set, the loop below would prove little.
    cur_pos(1) = pos_at(3);
    Window* w = open_window(false, 3, 0, 24, 82, "t.txt", "", kClassMainEdit);
    set_view_window(v(), w);
    init_view(v());
    for (int m = 0; m < 8; ++m) EXPECT_FALSE(is_set(cur_pos(m))) << m;
}

TEST_F(ViewTest, CentredRepaintPutsTheCursorLineInTheMiddleOrAsHighAsTheTextAllows) {
    open(numbered_lines(300));
    struct Case {
        int line, row, top_line;
    };
    for (Case c : {Case{100, 12, 89}, Case{3, 3, 1}, Case{1, 1, 1}, Case{12, 12, 1},
                   Case{13, 12, 2}, Case{300, 12, 289}}) {
        SCOPED_TRACE(c.line);
        centre_on_line(c.line);
        EXPECT_EQ(v().row, c.row);
        EXPECT_EQ(row(1), "line " + std::to_string(c.top_line) + kEoln);
        EXPECT_EQ(row(c.row), "line " + std::to_string(c.line) + kEoln);
        expect_consistent();
    }
}

TEST_F(ViewTest, CursorOnTheEmptyLastLineGetsItsRow) {
    open("a\r\nb\r\n");
    // The final line break opens an empty third line, and the cursor can stand there though
    // nothing is painted on it.
    current() = cur_pos(kBottom);
    repaint_view(v(), kSelNormal);
    EXPECT_EQ(v().row, 3);
    EXPECT_EQ(row(2), std::string("b") + kEoln);
    EXPECT_EQ(row(3), "");
    expect_consistent();
}

TEST_F(ViewTest, ColumnEightyScrollsByEightAndColumnOneComesBackInOneStep) {
    std::string longline;
    for (int i = 0; i < 200; ++i) longline += static_cast<char>('a' + i % 26);
    open(longline + "\r\nshort\r\n");
    // Column 80 is still inside the window, so reaching the last column is enough to scroll. One
    // step of 8 shows columns 9 to 88; col stays 80 because it counts text columns, and the screen
    // column is 80 - 8 = 72.
    char_right(v(), 79);
    EXPECT_EQ(v().col, 80);
    settle();
    EXPECT_EQ(v().first_col, 9);
    EXPECT_EQ(v().last_col, 88);
    EXPECT_EQ(v().h_offset, 8);
    EXPECT_EQ(v().col - v().h_offset, 72);
    EXPECT_EQ(row(1), longline.substr(8, 80));
    EXPECT_EQ(row(2), "");  // "short" lies left of the window
    expect_consistent();

    line_start(v());
    settle();
    EXPECT_EQ(v().first_col, 1);
    EXPECT_EQ(row(1), longline.substr(0, 80));
    EXPECT_EQ(row(2), std::string("short") + kEoln);
    expect_consistent();
}

TEST_F(ViewTest, ScrollStepComesFromTheSettingsAndASillyValueIsTamed) {
    std::string longline(300, 'x');
    // A digit every ten columns makes rows at different offsets differ; a row of x alone would
    // look the same after a wrong scroll.
    for (int i = 0; i < 300; i += 10) longline[i] = static_cast<char>('0' + i / 10 % 10);
    struct Case {
        uint16_t step;
        int first_col;
    };
    // first_col is 1 plus the step really used: 0 acts as 1, and 60000 moves the window by 40.
    // Taken as it stands, 60000 would carry the window far past the cursor in column 80.
    for (Case c : {Case{8, 9}, Case{20, 21}, Case{1, 2}, Case{0, 2}, Case{60000, 41}}) {
        SCOPED_TRACE(c.step);
        ::setup().scroll_step = c.step;
        open(longline + "\r\n");
        char_right(v(), 79);
        settle();
        EXPECT_EQ(v().first_col, c.first_col);
        EXPECT_GT(v().col, v().first_col);  // the cursor stays inside the window
        EXPECT_LT(v().col, v().last_col);
        settle();  // and the view stays put
        EXPECT_EQ(v().first_col, c.first_col);
        expect_consistent();
    }
}

TEST_F(ViewTest, AJumpFarRightRepaintsTheWholeBand) {
    std::string longline;
    for (int i = 0; i < 400; ++i) longline += static_cast<char>('A' + i % 26);
    open(longline + "\r\n" + longline + "\r\n");
    current() = pos_at(299);  // column 300
    // Assigning current() leaves col as it was, so it is set to match. The window then ends one
    // column right of the cursor: 222 to 301, which is index 221 in the string.
    v().col = 300;
    settle();
    EXPECT_EQ(v().last_col, 301);
    EXPECT_EQ(row(1), longline.substr(221, 80));
    EXPECT_EQ(row(2), longline.substr(221, 80));
    expect_consistent();
}

// The editing loop around PgDn: the key a repaint took comes next.
class TypeAhead : public ViewTest {
   protected:
    int run_pending() {
        int presses = 0;
        while (editor().pending_key == KEY_PGDN || editor().pending_key == KEY_PGUP) {
            // Key and count are copied and the slot emptied before press(), whose own repaint may
            // put the next key there. Emptying it afterwards would lose that key.
            const uint8_t k = editor().pending_key;
            const int n = editor().pending_count;
            editor().pending_key = KEY_NONE;
            press(k, n);
            ++presses;
        }
        return presses;
    }
};

TEST_F(TypeAhead, HeldPageDownAbandonsEachRepaintAndLosesNoKey) {
    open(numbered_lines(2000));
    keys({KEY_PGDN, KEY_PGDN, KEY_PGDN, KEY_PGDN});
    press(KEY_PGDN);
    // The first repaint stopped before painting anything.
    EXPECT_EQ(editor().pending_key, KEY_PGDN);
    EXPECT_EQ(row(1), std::string("line 1") + kEoln);
    EXPECT_EQ(run_pending(), 4);
    EXPECT_EQ(keyboard_script_left(), 0);
    EXPECT_EQ(editor().pending_key, KEY_NONE);
    // One page from press() and four from run_pending(). The window has 22 rows, so the cursor
    // ends on 1 + 5 * 22 = 111.
    EXPECT_EQ(line(), 1 + 5 * kHeight);
    EXPECT_EQ(v().row, 12);
    EXPECT_EQ(row(12), "line 111" + std::string(kEoln));
    expect_consistent();
}

TEST_F(TypeAhead, OtherKeysAndPagingKeysThatCannotMoveLetTheRepaintFinish) {
    open(numbered_lines(100));
    struct Case {
        const char* name;
        KeyCode key;
        bool at_end;
    };
    // None of these keys would bring a later repaint that makes up for an abandoned one, so the
    // key is kept as pending and the painting still runs to its end.
    for (Case c : {Case{"a typed key", 'x', false}, Case{"PgUp at the top", KEY_PGUP, false},
                   Case{"PgDn at the end", KEY_PGDN, true}}) {
        SCOPED_TRACE(c.name);
        editor().pending_key = KEY_NONE;
        current() = c.at_end ? cur_pos(kBottom) : cur_pos(kTop);
        keys({c.key});
        repaint_view(v(), kSelNormal);
        EXPECT_EQ(editor().pending_key, c.key);
        EXPECT_EQ(editor().pending_count, 1);
        expect_consistent();
    }
}

TEST_F(TypeAhead, AKeyAlreadyPendingIsNeverOverwritten) {
    open(numbered_lines(100));
    editor().pending_key = 'q';
    keys({KEY_PGDN});
    repaint_view(v(), kSelNormal);
    EXPECT_EQ(editor().pending_key, 'q');
    // The PgDn is still in the script: with the slot taken, the repaint does not read the keyboard
    // at all.
    EXPECT_EQ(keyboard_script_left(), 1);
    expect_consistent();
}

TEST_F(TypeAhead, KeysAheadOfAPageDownAreTakenOneAtATime) {
    open(numbered_lines(100));
    current() = pos_at(0);
    keys({'a', KEY_PGDN});
    editor().pending_key = KEY_NONE;
    press(KEY_PGDN);
    EXPECT_EQ(editor().pending_key, 'a');  // read after row 1
    // Stands for the loop having handled the 'a'; while it stayed pending, the next repaint would
    // read no key.
    editor().pending_key = KEY_NONE;
    press(KEY_PGDN);  // its repaint reads the PgDn before row 1
    EXPECT_EQ(editor().pending_key, KEY_PGDN);
    EXPECT_EQ(run_pending(), 1);
    // Three pages in all, two pressed here and one from run_pending(): 1 + 3 * 22 = 67.
    EXPECT_EQ(line(), 1 + 3 * kHeight);
    expect_consistent();
}

TEST_F(ViewTest, PartialRepaintsAgreeWithAFullPaint) {
    open("alpha\r\nbeta\r\ngamma\r\ndelta\r\n");
    // Delete "et" of beta: the row's tail is redrawn from the cursor.
    TextPos b = pos_at(8);
    // "alpha" and its line break fill offsets 0 to 6, so beta starts at 7 and "et" is 8 and 9; the
    // end offset is exclusive.
    ASSERT_EQ(delete_span(&b, pos_at(10)), 1);
    current() = pos_at(8);
    v().row = 2;
    v().col = 2;
    redraw_line_tail(v(), current());
    EXPECT_EQ(row(2), std::string("ba") + kEoln);
    expect_consistent();

    // Delete the line "gamma": every row from there is redrawn.
    TextPos line = pos_at(11);
    // Offsets count from the text as already shortened by two: gamma now starts at 11 and, with
    // its line break, ends before 18.
    ASSERT_EQ(delete_span(&line, pos_at(18)), 1);
    draw_rows_from(v(), pos_at(11), 3, 1);
    EXPECT_EQ(row(3), std::string("delta") + kEoln);
    EXPECT_EQ(row(4), "");
    expect_consistent();

    repaint_in_place(v(), kSelNormal);
    expect_consistent();
}

TEST_F(ViewTest, ACursorRightOfTheWindowLeavesTheRowAlone) {
    open("0123456789\r\n");
    // Without settle() the window still ends at column 80, so no part of the tail falls inside it.
    v().col = 200;  // beyond last_col
    redraw_line_tail(v(), current());
    EXPECT_EQ(row(1), std::string("0123456789") + kEoln);
}

class TypedTail : public ViewTest {
   protected:
    // Puts the text into the PendingInsert with the insertion point after
    // the first `before` characters, as typing leaves it.
    static void pending(const std::string& text, int before) {
        PendingInsert* pi = &store_state().pending;
        pending_clear(pi);
        for (char c : text) ASSERT_EQ(pending_put(pi, static_cast<uint8_t>(c), 1), 1);
        // One step back for each character after the insertion point: "X@" with before = 1 steps
        // back once, leaving '@' behind the point.
        for (size_t i = before; i < text.size(); ++i) ASSERT_EQ(pending_back(pi), 1);
    }
};

TEST_F(TypedTail, RedrawsThePendingTailThenTheStoredText) {
    use_tab_stops_8_to_80();
    open("abc\r\n");
    current() = pos_at(1);
    struct Case {
        const char* name;
        std::string typed;
        int before;
        std::string shown;
    };
    // The store keeps "abc" throughout, so each row is 'a', the pending text, then "bc". A control
    // code takes two cells. The tab starts in column 3 and runs to the stop at 8, which makes five
    // blanks.
    const Case cases[] = {
        {"nothing after the insertion point", "X", 1, "aXbc"},
        {"a markup introducer after it", "X@", 1, "aX@bc"},
        {"a control code after it", "X\x01", 1, "aX^Abc"},
        {"a tab after it", "X\t", 1, "aX     bc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pending(c.typed, c.before);
        // The typed character itself, as typing writes it.
        wprint(view_window(v()), 1, 2, "%s", c.typed.substr(0, c.before).c_str());
        // The first column after the typed part: one for the 'a', `before` for the typed
        // characters, and one more, so 3 here.
        v().col = static_cast<int16_t>(1 + c.before + 1);
        draw_typed_tail(v(), current());
        EXPECT_EQ(row(1), c.shown + kEoln);
    }
}

TEST_F(TypedTail, ALongTailIsWrittenInPiecesAndClippedAtTheWindow) {
    open("abc\r\n");
    current() = pos_at(1);
    // Built by append: GCC 12 at -O3 takes "X" + std::string for an overlap.
    pending(std::string("X").append(60, '@'), 1);
    wprint(view_window(v()), 1, 2, "X");
    v().col = 3;
    draw_typed_tail(v(), current());
    EXPECT_EQ(row(1), std::string("aX").append(60, '@').append("bc").append(kEoln));

    // The X on the screen and col = 3 carry over from above. Two cells and 78 of the 100 '@' fill
    // the 80 columns, so "bc" and the line end symbol fall outside.
    pending(std::string("X").append(100, '@'), 1);
    draw_typed_tail(v(), current());
    EXPECT_EQ(row(1), std::string("aX").append(78, '@'));
}

}  // namespace
