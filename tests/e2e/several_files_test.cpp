// Several files in a real terminal (tmux): three files from the command line,
// one of them larger than the 64 KB memory block, in split panes; a switch, a
// bridge from another file, a range written to a new file, a file closed, and
// every file on disk checked.
#include <gtest/gtest.h>

#include <string>

#include "settings/setup_values.h"
#include "tmux_session.h"
#include "vterm_session.h"

namespace {

using namespace e2e;

TEST(SeveralFiles, SplitSwitchBridgeWriteAndClose) {
    TempDir dir;
    write_settings(dir.path, setup_defaults());
    const std::string a = "alpha one\r\nalpha two\r\n";
    const std::string b = "bravo one\r\nbravo two\r\n";
    std::string c;
    for (int i = 1; c.size() < 150 * 1024; ++i) c += "charlie line " + std::to_string(i) + "\r\n";
    write_file(dir.path + "/a.txt", a);
    write_file(dir.path + "/b.txt", b);
    write_file(dir.path + "/c.txt", c);

    auto env = toq_env(dir);
    set_env(env, "TOQ_MEMORY", "64");
    TmuxSession t;
    ASSERT_TRUE(start(t, std::string(TOQ_BINARY) + " a.txt b.txt c.txt", env, 25, 80, dir.path))
        << t.error;
    // a is current in the lower pane, c (opened last) above it.
    ASSERT_TRUE(wait_for_text(t, "╡ a.txt ╞")) << capture(t);
    ASSERT_TRUE(wait_for_text(t, "charlie line 1«")) << capture(t);
    EXPECT_NE(capture(t).find("alpha one«"), std::string::npos) << capture(t);

    // Other, slot 1: b takes the upper pane.
    ASSERT_TRUE(send_keys(t, {"M-o"}));
    ASSERT_TRUE(wait_for_text(t, "OTHER FILE")) << capture(t);
    ASSERT_TRUE(send_keys(t, {"1"}));
    ASSERT_TRUE(wait_for_text(t, "╡ b.txt ╞")) << capture(t);
    ASSERT_TRUE(wait_for_text(t, "bravo one«")) << capture(t);

    // Bridge all of a into b at the cursor.
    ASSERT_TRUE(send_keys(t, {"M-b"}));
    ASSERT_TRUE(wait_for_text(t, "From what file?")) << capture(t);
    ASSERT_TRUE(send_keys(t, {"0"}));
    ASSERT_TRUE(wait_for_text(t, "starting at")) << capture(t);
    ASSERT_TRUE(send_keys(t, {"t", "b"}));
    ASSERT_TRUE(wait_for_text(t, "Line:     3")) << capture(t);

    // Write b from Top to Bottom to new.txt.
    ASSERT_TRUE(send_keys(t, {"M-w"}));
    ASSERT_TRUE(wait_for_text(t, "starting at")) << capture(t);
    ASSERT_TRUE(send_keys(t, {"t", "b"}));
    ASSERT_TRUE(wait_for_text(t, "WRITE TO FILE")) << capture(t);
    ASSERT_TRUE(send_keys(t, {"C-End"}));
    ASSERT_TRUE(send_text(t, "new.txt"));
    ASSERT_TRUE(send_keys(t, {"Enter"}));
    ASSERT_TRUE(wait_for_text(t, "Line:     3")) << capture(t);

    // Save and close b: a, used before it, is current and fills the pane.
    ASSERT_TRUE(send_keys(t, {"M-q"}));
    ASSERT_TRUE(wait_for_text(t, "Keep and exit TOQ")) << capture(t);
    ASSERT_TRUE(send_keys(t, {"s"}));
    ASSERT_TRUE(wait_for_text(t, "╡ c.txt ╞")) << capture(t);
    EXPECT_EQ(capture(t).find("b.txt"), std::string::npos) << capture(t);

    // Abandon the other two, then leave from the main menu.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(send_keys(t, {"M-q"}));
        ASSERT_TRUE(wait_for_text(t, "Keep and exit TOQ")) << capture(t);
        ASSERT_TRUE(send_keys(t, {"a"}));
    }
    ASSERT_TRUE(wait_for_text(t, "6. Exit TOQ")) << capture(t);
    ASSERT_TRUE(send_keys(t, {"6"}));
    EXPECT_EQ(wait_exit(t), 0);

    EXPECT_EQ(read_file(dir.path + "/b.txt"), a + b);
    EXPECT_EQ(read_file(dir.path + "/new.txt"), a + b);
    EXPECT_EQ(read_file(dir.path + "/a.txt"), a);
    EXPECT_EQ(read_file(dir.path + "/c.txt"), c);
}

}  // namespace
