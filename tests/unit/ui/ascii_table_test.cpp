// The ASCII table: the page order of Up and Down, the page remembered from
// one call to the next, and the four layouts as drawn.
#include "ui/ascii_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/reset.h"
#include "key_script.h"
#include "screen_text.h"
#include "store/store.h"
#include "ui/window.h"

namespace {

// The inside of the table's window on a screen row: after the frame at
// column 55, before the one at column 75, trailing blanks dropped.
std::string inside(int row) {
    std::string text = screen_row_text(row);
    const std::string bar = "║";
    text = text.substr(54 + bar.size());
    text = text.substr(0, text.rfind(bar));
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

class AsciiTableTest : public ::testing::Test {
   protected:
    void SetUp() override { main_ = reset_toolkit(); }
    void TearDown() override { reset_all_units(); }
    Window* main_ = nullptr;
    View view_;
};

TEST_F(AsciiTableTest, PageOrder) {
    std::vector<int> down = {0};
    for (int i = 0; i < 9; ++i) down.push_back(ascii_page_down(static_cast<uint16_t>(down.back())));
    EXPECT_EQ(down, (std::vector<int>{0, 16, 32, 64, 96, 128, 160, 192, 224, 0}));
    EXPECT_EQ(ascii_page_up(0), 224);
    EXPECT_EQ(ascii_page_up(32), 16);
    EXPECT_EQ(ascii_page_up(16), 0);
    EXPECT_EQ(ascii_page_up(64), 32);
}

TEST_F(AsciiTableTest, ThePageShownLastComesBack) {
    use_key_script({KEY_DOWN, KEY_DOWN, 'x', KEY_ESC});
    ascii_table_command(view_, 1);
    EXPECT_EQ(ascii_table_state().first, 32);
    EXPECT_EQ(window_pool().top_window, main_);
    use_key_script({KEY_UP, KEY_ESC});
    ascii_table_command(view_, 1);
    EXPECT_EQ(ascii_table_state().first, 16);
}

TEST_F(AsciiTableTest, TheFourLayouts) {
    Window* w = open_window(true, 3, 55, 19, 21, "ASCII Table", "<Esc> to exit", kClassHelp);
    ASSERT_NE(w, nullptr);
    const struct {
        int first;
        std::vector<std::string> rows;  // the header, the first line and the last
    } cases[] = {
        // Code 0: a blank as its character, ^@ as its key.
        {0, {"Dec Hex   Ctrl Abr", "  0   0    ^@  NUL", " 15   f  ☼ ^O  SI"}},
        {64, {"Dec Hex   Dec Hex", " 64 40 @ │ 80 50 P", " 79 4f O │ 95 5f _"}},
        {128, {"Hex key   Hex Key", " 80 ^@ Ç │ 90 ^P É", " 8f ^O Å │ 9f ^_ ƒ"}},
        {224, {"Hex key   Hex Key", " e0  ` α │ f0  p ≡", " ef  o ∩ │ ff  ⌂ \u00A0"}},
    };
    for (const auto& c : cases) {
        draw_ascii_page(w, c.first);
        EXPECT_EQ(inside(4), c.rows[0]) << c.first;
        EXPECT_EQ(inside(5), c.rows[1]) << c.first;
        EXPECT_EQ(inside(20), c.rows[2]) << c.first;
    }
}

}  // namespace
