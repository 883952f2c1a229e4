// Undo and redo in a real terminal, in tmux: typing, a Replace of every
// match, a Zap and a paste, each undone with Ctrl-Z, one redone with Ctrl-Y,
// the changed mark coming and going in the title, and the save's bytes.
#include <gtest/gtest.h>

#include <string>

#include "settings/setup_values.h"
#include "tmux_session.h"

namespace {

using namespace e2e;

TEST(UndoStory, TypeReplaceZapPasteUndoEachRedoOneSave) {
    TempDir dir;
    write_settings(dir.path, setup_defaults());
    const std::string text = "one two one\r\nthree\r\nfour\r\n";
    write_file(dir.path + "/story.txt", text);

    TmuxSession t;
    ASSERT_TRUE(start(t, std::string(TOQ_BINARY) + " story.txt", toq_env(dir), 25, 80, dir.path))
        << t.error;
    ASSERT_TRUE(wait_for_text(t, "╡ story.txt ╞")) << capture(t);
    // Insert mode, an X typed at the start.
    ASSERT_TRUE(send_keys(t, {"IC"}));
    ASSERT_TRUE(send_text(t, "X"));
    ASSERT_TRUE(wait_for_text(t, "╡ story.txt * ╞")) << capture(t);
    // Every "one" becomes "1", without questions.
    ASSERT_TRUE(send_keys(t, {"M-r"}));
    ASSERT_TRUE(send_text(t, "one"));
    ASSERT_TRUE(send_keys(t, {"Enter"}));
    ASSERT_TRUE(send_text(t, "1"));
    ASSERT_TRUE(send_keys(t, {"Enter"}));
    ASSERT_TRUE(send_text(t, "ng"));
    ASSERT_TRUE(send_keys(t, {"Enter"}));
    ASSERT_TRUE(wait_for_text(t, "X1 two 1«")) << capture(t);
    // Line 3 to the bottom zapped, then a paste there.
    ASSERT_TRUE(send_keys(t, {"M-g", "l"}));
    ASSERT_TRUE(send_text(t, "3"));
    ASSERT_TRUE(send_keys(t, {"Enter", "M-z", "c", "b"}));
    ASSERT_TRUE(wait_for_text(t, "Line:     3  Col:    1")) << capture(t);
    ASSERT_TRUE(send_hex(t, "\x1b[200~pasted\r\x1b[201~"));
    ASSERT_TRUE(wait_for_text(t, "pasted«")) << capture(t);

    // Undone one by one: the paste, the Zap, the Replace, the typing, which
    // leaves the text as loaded and the title without its mark.
    const char* const after_each[] = {"three«", "four«", "Xone two one«", "╡ story.txt ╞"};
    for (const char* shown : after_each) {
        ASSERT_TRUE(send_keys(t, {"C-z"}));
        ASSERT_TRUE(wait_for_text(t, shown)) << shown << "\n" << capture(t);
    }
    const std::string loaded = capture(t);
    EXPECT_NE(loaded.find("\none two one«\nthree«\nfour«\n"), std::string::npos) << loaded;
    EXPECT_EQ(loaded.find("pasted"), std::string::npos) << loaded;
    // The typing redone, and saved.
    ASSERT_TRUE(send_keys(t, {"C-y"}));
    ASSERT_TRUE(wait_for_text(t, "Xone two one«")) << capture(t);
    ASSERT_TRUE(wait_for_text(t, "╡ story.txt * ╞")) << capture(t);
    ASSERT_TRUE(send_keys(t, {"M-q", "s"}));
    ASSERT_TRUE(wait_for_text(t, "1. Edit a file")) << capture(t);
    EXPECT_EQ(read_file(dir.path + "/story.txt"), "X" + text);
    EXPECT_EQ(read_file(dir.path + "/story.txt.BAK"), text);
}

}  // namespace
