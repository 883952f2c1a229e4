// Block commands in a real terminal: erase mode's highlight growing and going
// in libvterm, and in tmux a marker set, a range copied to it, zapped and
// brought back with Undelete, and the saved bytes.
#include <gtest/gtest.h>

#include <string>

#include "settings/setup_values.h"
#include "tmux_session.h"
#include "vterm_session.h"

namespace {

using namespace e2e;

void write_config(const std::string& dir) {
    write_settings(dir, setup_defaults());
}

// The text's colours: normal is bright white on blue, the highlight grey.
bool highlighted(const VtermSession& s, int row, int col) {
    return cell(s, row, col).fg == indexed(7);
}

std::string marks(const VtermSession& s, int row, int cols) {
    std::string out;
    for (int c = 1; c <= cols; ++c) out += highlighted(s, row, c) ? '#' : '.';
    return out;
}

TEST(Blocks, EraseModeHighlightsExactlyTheRegion) {
    TempDir dir;
    write_config(dir.path);
    write_file(dir.path + "/e.txt", "hello world\r\nsecond line\r\n");
    VtermSession s;
    ASSERT_TRUE(start(s, {TOQ_BINARY, "e.txt"}, toq_env(dir), 25, 80, dir.path));
    ASSERT_TRUE(wait_for_text(s, "second line")) << dump(s);
    ASSERT_EQ(marks(s, 4, 12), "............");

    send(s,
         "\x1b"
         "e");
    ASSERT_TRUE(wait_for_text(s, "ERASE: Move cursor, then <Del>")) << dump(s);
    send(s, "\x1b[C\x1b[C\x1b[C");
    ASSERT_TRUE(wait_until(s, [&] { return marks(s, 4, 12) == "###........."; })) << dump(s);
    EXPECT_EQ(cursor(s), (Pos{4, 4}));
    send(s, "\x1b[D");  // Left gives one back
    ASSERT_TRUE(wait_until(s, [&] { return marks(s, 4, 12) == "##.........."; })) << dump(s);
    send(s, "\x1b[B");  // Down: the rest of the line, its end and two of the next
    ASSERT_TRUE(wait_until(s, [&] {
        return marks(s, 4, 12) == "############" && marks(s, 5, 12) == "##..........";
    })) << dump(s);
    EXPECT_EQ(cursor(s), (Pos{5, 3}));
    send(s, "\x1b");  // Esc: nothing erased, no highlight
    ASSERT_TRUE(wait_until(s, [&] {
        return marks(s, 4, 12) == "............" && marks(s, 5, 12) == "............";
    })) << dump(s);
    EXPECT_EQ(cursor(s), (Pos{4, 1}));
    EXPECT_EQ(row_text(s, 4), "hello world«");

    send(s,
         "\x1b"
         "e\x1b[C\x1b[C\x1b[3~");  // erase two, Del
    ASSERT_TRUE(wait_for_text(s, "llo world«")) << dump(s);
    send(s, "\x1bq");
    ASSERT_TRUE(wait_for_text(s, "Keep and exit TOQ")) << dump(s);
    send(s, "k");
    EXPECT_EQ(wait_exit(s), 0);
    EXPECT_EQ(read_file(dir.path + "/e.txt"), "llo world\r\nsecond line\r\n");
}

TEST(Blocks, EraseModeScrollsSidewaysWithTheRegionHighlighted) {
    TempDir dir;
    write_config(dir.path);
    std::string line;
    for (int i = 0; i < 120; ++i) line += static_cast<char>('a' + i % 26);
    write_file(dir.path + "/w.txt", line + "\r\nnext\r\n");
    VtermSession s;
    ASSERT_TRUE(start(s, {TOQ_BINARY, "w.txt"}, toq_env(dir), 25, 80, dir.path));
    ASSERT_TRUE(wait_for_text(s, "next«")) << dump(s);
    send(s,
         "\x1b"
         "e\x1b[F");  // Erase, End: the cursor at column 121 scrolls the view
    // Columns 43 to 122 shown: text columns 43..120 marked, the eoln at 121 not.
    ASSERT_TRUE(wait_until(s, [&] { return marks(s, 4, 80) == std::string(78, '#') + ".."; }))
        << dump(s) << marks(s, 4, 80);
    EXPECT_EQ(cursor(s), (Pos{4, 79}));
    EXPECT_EQ(cell(s, 4, 1).text, std::string(1, line[42]));
    send(s, "\x1b[3~");
    ASSERT_TRUE(wait_for_text(s, "Col:    1")) << dump(s);
    EXPECT_EQ(row_text(s, 4), "«");
    send(s, "\x1bq");
    ASSERT_TRUE(wait_for_text(s, "Keep and exit TOQ")) << dump(s);
    send(s, "k");
    EXPECT_EQ(wait_exit(s), 0);
    EXPECT_EQ(read_file(dir.path + "/w.txt"), "\r\nnext\r\n");
}

TEST(Blocks, ZapTooLargeForTheUndeleteBufferAsks) {
    TempDir dir;
    write_config(dir.path);
    std::string text;
    for (int i = 0; i < 100; ++i) text += "a line of fifty bytes, which makes 5,000 in all.\r\n";
    write_file(dir.path + "/z.txt", text);
    VtermSession s;
    ASSERT_TRUE(start(s, {TOQ_BINARY, "z.txt"}, toq_env(dir), 25, 80, dir.path));
    ASSERT_TRUE(wait_for_text(s, "a line of fifty")) << dump(s);
    for (const char* answer : {"n", "y"}) {
        send(s, "\x1bz");
        ASSERT_TRUE(wait_for_text(s, "starting at")) << dump(s);
        send(s, "tb");
        ASSERT_TRUE(wait_for_text(s, "ok to delete anyway?")) << dump(s);
        // The box from row 9, column 21, 38 columns wide, over the text.
        EXPECT_EQ(row_text(s, 10), "a line of fifty byte║ text too large for undelete buffer ║");
        EXPECT_EQ(row_text(s, 11), "a line of fifty byte║ ok to delete anyway?               ║");
        EXPECT_EQ(cursor(s), (Pos{11, 44}));
        send(s, answer);
        ASSERT_TRUE(wait_until(s, [&] {
            return row_text(s, 10).find("too large") == std::string::npos;
        })) << dump(s);
    }
    send(s, "\x1bq");
    ASSERT_TRUE(wait_for_text(s, "Keep and exit TOQ")) << dump(s);
    send(s, "k");
    EXPECT_EQ(wait_exit(s), 0);
    EXPECT_EQ(read_file(dir.path + "/z.txt"), "");
}

TEST(Blocks, MarkerCopyZapUndeleteAndSave) {
    TempDir dir;
    write_config(dir.path);
    write_file(dir.path + "/b.txt", "alpha\r\nbeta\r\ngamma\r\n");
    TmuxSession t;
    ASSERT_TRUE(start(t, std::string(TOQ_BINARY) + " b.txt", toq_env(dir), 25, 80, dir.path))
        << t.error;
    ASSERT_TRUE(wait_for_text(t, "gamma«")) << capture(t);

    // Marker 1 on "gamma", shown as a tag until the next key.
    ASSERT_TRUE(send_keys(t, {"Down", "Down", "M-p"}));
    ASSERT_TRUE(wait_for_text(t, "POINTER")) << capture(t);
    ASSERT_TRUE(send_keys(t, {"1"}));
    ASSERT_TRUE(wait_for_text(t, "[1]gamma«")) << capture(t);
    ASSERT_TRUE(wait_for_text(t, "Col:    4")) << capture(t);

    // Top, then Goto the marker: Copy Top to Current puts the first two
    // lines there.
    ASSERT_TRUE(send_keys(t, {"M-g", "t"}));
    ASSERT_TRUE(wait_for_text(t, "Line:     1")) << capture(t);
    ASSERT_TRUE(send_keys(t, {"M-g", "1"}));
    ASSERT_TRUE(wait_for_text(t, "Line:     3")) << capture(t);
    ASSERT_TRUE(send_keys(t, {"M-c"}));
    ASSERT_TRUE(wait_for_text(t, "Top Bottom Current 1  starting at")) << capture(t);
    ASSERT_TRUE(send_keys(t, {"t", "c"}));
    ASSERT_TRUE(wait_for_text(t, "═\nalpha«\nbeta«\nalpha«\nbeta«\ngamma«\n")) << capture(t);

    // Zap from the cursor (the copy's start) to the marker, which moved on
    // with "gamma"; Undelete brings it back.
    ASSERT_TRUE(send_keys(t, {"M-z", "c", "1"}));
    ASSERT_TRUE(wait_for_text(t, "═\nalpha«\nbeta«\ngamma«\n\n")) << capture(t);
    ASSERT_TRUE(send_keys(t, {"C-u"}));
    ASSERT_TRUE(wait_for_text(t, "═\nalpha«\nbeta«\nalpha«\nbeta«\ngamma«\n")) << capture(t);

    ASSERT_TRUE(send_keys(t, {"M-q", "k"}));
    EXPECT_EQ(wait_exit(t), 0) << capture(t);
    EXPECT_EQ(read_file(dir.path + "/b.txt"), "alpha\r\nbeta\r\nalpha\r\nbeta\r\ngamma\r\n");
}

}  // namespace
