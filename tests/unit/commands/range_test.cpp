// The range prompt on the headless grid: its window and texts, the keys it
// takes and refuses, the help toggle and the ranges it hands back.
#include "commands/range.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_help.h"
#include "key_script.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "screen_text.h"
#include "store/textpos.h"
#include "store_fixture.h"
#include "ui/window.h"

namespace {

class RangeTest : public StoreTest {
   protected:
    void SetUp() override {
        StoreTest::SetUp();
        frame_ = open_toolkit();
        use_fake_help(20);
        ASSERT_EQ(load("alpha\r\nbeta\r\ngamma\r\n"), 1);
        init_positions();
    }

    // Runs the prompt on the current slot with the keys; the window is closed
    // afterwards as a caller would.
    int ask(std::initializer_list<KeyCode> keys, const char* name = "COPY") {
        use_key_script(keys);
        bells_before_ = keyboard_bells();
        Window* w = nullptr;
        const int r = ask_range(3, 6, name, store_state().current_slot, &start_, &end_, 'C', &w);
        left_open_ = window_pool().top_window;
        prompt_ = w;
        return r;
    }
    int bells() const { return keyboard_bells() - bells_before_; }

    Window* frame_ = nullptr;
    Window* prompt_ = nullptr;
    Window* left_open_ = nullptr;
    TextPos* start_ = nullptr;
    TextPos* end_ = nullptr;
    int bells_before_ = 0;
};

TEST_F(RangeTest, WindowTextsAndKeyPlaces) {
    ask({'t', 'b'});
    // Row 3 holds the frame with the title, row 4 the prompt, row 5 "H for help".
    std::string bar;
    for (int i = 0; i < 30; ++i) bar += "═";
    EXPECT_EQ(screen_row_text(3), std::string(5, ' ') + "╔" + bar + "╡ COPY ╞" + bar + "╗");
    EXPECT_EQ(screen_row_text(4), std::string(5, ' ') +
                                      "║ Top Bottom Current  starting at  T,  ending at  B" +
                                      std::string(18, ' ') + "║");
    EXPECT_NE(screen_row_text(5).find("H for help"), std::string::npos);
    // Capitals in the border colour (selector 3), the rest in the highlight;
    // window column c is screen cell 5 + c of row 3.
    const Window& w = *prompt_;
    EXPECT_EQ(screen_cell(3, 5 + 2)->attr, w.attr_border);      // "T" of Top
    EXPECT_EQ(screen_cell(3, 5 + 3)->attr, w.attr_highlight);   // "o"
    EXPECT_EQ(screen_cell(3, 5 + 24)->attr, w.attr_highlight);  // "starting at"
    EXPECT_EQ(screen_cell(3, 5 + 35)->attr, w.attr_normal);     // the echoed T
    EXPECT_EQ(screen_cell(3, 5 + 50)->ch, 'B');
}

TEST_F(RangeTest, SetMarkersAreListedAndMoveTheKeyPlaces) {
    TextPos p = pos_at(7);          // "beta"
    named(0, 1) = p;                // marker 2
    named(0, 4) = p;                // marker 5
    EXPECT_EQ(ask({'2', '5'}), 0);  // one place, two names: an empty range
    EXPECT_NE(screen_row_text(4).find("Top Bottom Current 2 5  starting at  2,  ending at  5"),
              std::string::npos);
    EXPECT_EQ(screen_cell(3, 5 + 35 + 4)->ch, '2');
    EXPECT_EQ(screen_cell(3, 5 + 35 + 4 + 15)->ch, '5');
    EXPECT_EQ(ask({'2', 'b'}), 1);
    EXPECT_EQ(start_, &named(0, 1));
    EXPECT_EQ(end_, &named(0, kBottom));
}

struct KeyCase {
    const char* what;
    std::vector<KeyCode> keys;
    int result;
    int bells;
    int start, end;  // named indices, -1 = not chosen
};

TEST_F(RangeTest, KeysAndRanges) {
    cur_pos(kCurrent) = pos_at(7);
    named(0, 2) = pos_at(14);  // marker 3 on "gamma"
    const KeyCase cases[] = {
        {"top to bottom", {'T', 'B'}, 1, 0, kTop, kBottom},
        {"lower case", {'b', 'c'}, 1, 0, kCurrent, kBottom},
        {"reversed is swapped", {'B', 'T'}, 1, 0, kTop, kBottom},
        {"unset digit refused", {'1', 'T', '3'}, 1, 1, kTop, 2},
        {"start key refused as end", {'T', 't', 'C'}, 1, 1, kTop, kCurrent},
        {"other keys refused", {'x', KEY_DOWN, 'c', 'b'}, 1, 2, kCurrent, kBottom},
        {"Esc at start", {KEY_ESC}, 0, 0, -1, -1},
        {"Esc at end", {'T', KEY_ESC}, 0, 0, -1, -1},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint16_t> words;
        for (KeyCode k : c.keys) words.push_back(key_word_of(k));
        use_key_script(words);
        const int bells_before = keyboard_bells();
        Window* w = nullptr;
        EXPECT_EQ(ask_range(3, 6, "ZAP", 0, &start_, &end_, 'Z', &w), c.result);
        EXPECT_EQ(keyboard_bells() - bells_before, c.bells);
        if (c.start >= 0) {
            EXPECT_EQ(start_, &named(0, c.start));
            EXPECT_EQ(end_, &named(0, c.end));
        }
        close_windows_to(w);
        EXPECT_EQ(window_pool().top_window, frame_);
    }
}

TEST_F(RangeTest, EqualPositionsGiveNothing) {
    // The cursor at the top: C and T name the same place.
    EXPECT_EQ(ask({'C', 'T'}), 0);
    EXPECT_EQ(start_, &named(0, kCurrent));
}

TEST_F(RangeTest, HelpTogglesAndStaysForTheCaller) {
    EXPECT_EQ(ask({'h', 'H', 'T', 'B'}, "PARAGRAPH"), 1);
    EXPECT_EQ(fake_help().calls, 1);
    EXPECT_EQ(fake_help().top, 5);
    EXPECT_EQ(fake_help().right, 63);
    EXPECT_EQ(fake_help().subject, 'C');
    EXPECT_EQ(fake_help().title, "Paragraph Command");
    EXPECT_EQ(left_open_, prompt_);  // shown, then hidden again
    EXPECT_EQ(screen_cell(3, 5 + 35)->ch, 'T');

    // Help opened at the end key and Esc: the caller's close takes both.
    close_windows_to(prompt_);
    const std::vector<std::string> clean = screen_rows_text();
    EXPECT_EQ(ask({'T', 'H', KEY_ESC}), 0);
    EXPECT_NE(left_open_, prompt_);
    close_windows_to(prompt_);
    EXPECT_EQ(window_pool().top_window, frame_);
    EXPECT_EQ(screen_rows_text(), clean);

    // Esc at the start key closes the help itself.
    EXPECT_EQ(ask({'H', KEY_ESC}), 0);
    EXPECT_EQ(left_open_, prompt_);
}

}  // namespace
