// The error box and a pop-up menu in a real terminal (libvterm), through the
// test program tp_toolkit: cells, colours, the bell, and a key choosing an
// item.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vterm_session.h"

namespace {

using namespace e2e;

std::string toolkit() {
    return std::string(TOQ_TEST_PROGRAM_DIR) + "/tp_toolkit";
}

// The colours of a cell as "fg/bg" in PC numbers, for readable failures.
::testing::AssertionResult has_colours(const VtermSession& s, int row, int col, int fg, int bg) {
    const Cell c = cell(s, row, col);
    if (c.fg == pc_fg(fg) && c.bg == pc_bg(bg)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "cell " << row << "," << col << ": fg "
                                         << describe(c.fg) << ", bg " << describe(c.bg);
}

bool start_toolkit(VtermSession& s, const std::vector<std::string>& args, int rows = 25) {
    std::vector<std::string> argv = {toolkit()};
    argv.insert(argv.end(), args.begin(), args.end());
    return start(s, argv, base_env(), rows, 80) && wait_for_text(s, "toolkit:");
}

bool printed(const VtermSession& s, const std::string& text) {
    return s.output.find(text) != std::string::npos;
}

TEST(ToolkitE2e, ErrorBoxOn25And43Rows) {
    const std::string left(22, ' ');
    for (const int rows : {25, 43}) {
        VtermSession s;
        ASSERT_TRUE(start_toolkit(s, {"error"}, rows)) << dump(s);
        ASSERT_TRUE(wait_for_text(s, "<space>")) << dump(s);
        const int top = rows / 2 - 1;  // 11 on 25 rows, 20 on 43
        EXPECT_EQ(row_text(s, top), left + "╔════════════╡ ERROR ╞═══════════╗") << dump(s);
        EXPECT_EQ(row_text(s, top + 1), left + "║ a message of thirty characters ║");
        EXPECT_EQ(row_text(s, top + 2), left + "╚═══════════╡ <space> ╞══════════╝");
        // The Error class: black border and white text on red.
        EXPECT_TRUE(has_colours(s, top, 23, 0, 4));
        EXPECT_TRUE(has_colours(s, top + 1, 26, 15, 4));
        EXPECT_TRUE(has_colours(s, top + 1, 22, 15, 1));  // the main frame beside it
        EXPECT_FALSE(s.cursor_visible);
        EXPECT_EQ(s.bells, 1);

        ASSERT_TRUE(send(s, " "));
        EXPECT_EQ(wait_exit(s), 0) << dump(s);
        EXPECT_TRUE(printed(s, "result: error closed"));
    }
}

TEST(ToolkitE2e, PopupMenuDrawsAndAKeyChooses) {
    VtermSession s;
    ASSERT_TRUE(start_toolkit(s, {"menu"})) << dump(s);
    ASSERT_TRUE(wait_for_text(s, "Line #")) << dump(s);
    const std::string left(59, ' ');
    const std::vector<std::string> want = {
        "╔═╡ Goto ╞═╗", "║ Top      ║", "║ Bottom   ║", "║ Line #   ║", "╚═╡ <Esc> ╞╝",
    };
    for (int i = 0; i < 5; ++i) EXPECT_EQ(row_text(s, 5 + i), left + want[i]) << dump(s);
    // The Menus class: the chosen bar in its Field colours, the others Normal.
    EXPECT_TRUE(has_colours(s, 6, 61, 7, 1));
    EXPECT_TRUE(has_colours(s, 6, 70, 7, 1));
    EXPECT_TRUE(has_colours(s, 7, 61, 1, 7));
    EXPECT_TRUE(has_colours(s, 5, 60, 0, 7));
    EXPECT_FALSE(s.cursor_visible);

    // Down moves the bar; the first letter chooses at once.
    ASSERT_TRUE(send_key(s, VTERM_KEY_DOWN));
    ASSERT_TRUE(wait_until(s, [&] { return cell(s, 7, 61).bg == pc_bg(1); })) << dump(s);
    EXPECT_TRUE(has_colours(s, 6, 61, 1, 7));
    ASSERT_TRUE(send(s, "l"));
    EXPECT_EQ(wait_exit(s), 0) << dump(s);
    EXPECT_TRUE(printed(s, "result: menu 3"));
}

TEST(ToolkitE2e, PopupMenuEnterAndEsc) {
    struct Case {
        const char* keys;
        const char* result;
    };
    for (const Case c : {Case{"\x1b[B\x1b[B\r", "result: menu 3"},
                         Case{"\x1b[A\r", "result: menu 3"}, Case{"\r", "result: menu 1"}}) {
        VtermSession s;
        ASSERT_TRUE(start_toolkit(s, {"menu"})) << dump(s);
        ASSERT_TRUE(wait_for_text(s, "Line #")) << dump(s);
        ASSERT_TRUE(send(s, c.keys));
        EXPECT_EQ(wait_exit(s), 0) << dump(s);
        EXPECT_TRUE(printed(s, c.result)) << c.result;
    }
    VtermSession s;
    ASSERT_TRUE(start_toolkit(s, {"menu"})) << dump(s);
    ASSERT_TRUE(wait_for_text(s, "Line #")) << dump(s);
    ASSERT_TRUE(send_key(s, VTERM_KEY_ESCAPE));
    EXPECT_EQ(wait_exit(s), 0) << dump(s);
    EXPECT_TRUE(printed(s, "result: menu 0"));
}

}  // namespace
