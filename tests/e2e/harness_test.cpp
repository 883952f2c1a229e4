// The end-to-end harness checked on small shell programs: cells, colours,
// cursor and modes read back from libvterm at both screen heights, keys that
// follow the program's keypad mode, exit statuses, and the tmux helper.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "tmux_session.h"
#include "vterm_session.h"

namespace {

using namespace e2e;

// Runs small scripts, a missing program and a tmux pane, and checks that the helpers report what
// those programs really did. sh wraps a script as an argument vector for start, and the tests wait
// for a visible result before they read cells or send the next key, because the program runs
// alongside the test. The scan_modes test needs no process: it feeds fixed byte strings to the
// same scanner that the screen test applies to recorded output.
std::vector<std::string> sh(const std::string& script) {
    return {"/bin/sh", "-c", script};
}

class ScreenAtHeight : public ::testing::TestWithParam<int> {};

TEST_P(ScreenAtHeight, ReadsBackCellsColoursCursorAndModes) {
    const int rows = GetParam();
    VtermSession s;
    // stty size prints rows then columns, so after set the first argument places the size line on
    // the last row. The cursor move to 5;10 comes last before read, which makes it the sign that
    // all the drawing has arrived.
    ASSERT_TRUE(start(s, sh(R"(
        printf '\033[?1049h\033[H\033[2J'
        printf '\033[2;3H\033[31;44mRed\033[0m \033[1;7mBR\033[0m '
        printf '\033[38;2;1;2;3;48;5;200mT\033[0m \033[97;104mW\033[0m \342\226\221'
        set -- $(stty size); printf '\033[%s;1Hsize %s %s' $1 $1 $2
        printf '\033[4 q\033[?25l\033[5;10H'
        read x
        printf '\033[0 q\033[?25h\033[?1049l'
        exit 3)"),
                      base_env(), rows, 80));
    ASSERT_TRUE(wait_until(s, [&] {
        return cursor(s) == Pos{5, 10} && !s.cursor_visible;
    })) << dump(s);

    EXPECT_EQ(row_text(s, rows), "size " + std::to_string(rows) + " 80");
    EXPECT_EQ(row_text(s, 2), "  Red BR T W ░");
    // Columns follow from the start at column 3: Red fills 3 to 5, BR 7 and 8, T is at 10, W at 12
    // and the shade at 14, with one blank between each.
    Cell red = cell(s, 2, 3);
    EXPECT_EQ(red.ch, U'R');
    EXPECT_EQ(red.fg, indexed(1));
    EXPECT_EQ(red.bg, indexed(4));
    EXPECT_FALSE(red.bold);
    Cell br = cell(s, 2, 7);
    EXPECT_TRUE(br.bold && br.reverse);
    // Reverse is reported as an attribute and the colours are not swapped, so the foreground is
    // still the default.
    EXPECT_EQ(br.fg, default_color());
    Cell t = cell(s, 2, 10);
    EXPECT_EQ(t.fg, rgb(1, 2, 3));
    EXPECT_EQ(t.bg, indexed(200));
    Cell w = cell(s, 2, 12);
    // SGR 97 and 104 are the bright ranges: 97 - 90 + 8 = 15 and 104 - 100 + 8 = 12.
    EXPECT_EQ(w.fg, indexed(15));
    EXPECT_EQ(w.bg, indexed(12));
    Cell shade = cell(s, 2, 14);
    EXPECT_EQ(shade.ch, U'\u2591');
    EXPECT_EQ(shade.text, "░");
    Cell blank = cell(s, 1, 1);
    EXPECT_EQ(blank.text, " ");
    EXPECT_EQ(blank.bg, default_color());

    EXPECT_EQ(s.cursor_shape, VTERM_PROP_CURSORSHAPE_UNDERLINE);
    EXPECT_FALSE(s.cursor_blink);
    EXPECT_TRUE(s.altscreen);

    // The terminal is still in line mode here, so the carriage return becomes the newline that
    // ends read.
    ASSERT_TRUE(send(s, "\r"));
    EXPECT_EQ(wait_exit(s), 3);
    EXPECT_FALSE(s.altscreen);
    EXPECT_EQ(screen_text(s).find("Red"), std::string::npos) << "main screen back";
    Modes m = scan_modes(s.output);
    EXPECT_EQ(m.dec_mode(1049), 0);
    EXPECT_EQ(m.dec_mode(25), 1);
    EXPECT_EQ(m.cursor_style, 0);
    EXPECT_TRUE(s.output.ends_with("\033[?1049l")) << visible(s.output);
}

INSTANTIATE_TEST_SUITE_P(Heights, ScreenAtHeight, ::testing::Values(25, 43));

TEST(VtermKeys, FollowTheKeypadModeAndCountBytes) {
    VtermSession s;
    // N: is printed after stty, so seeing it means raw mode is on. head takes exactly one byte,
    // which leaves the later keys for the second cat.
    ASSERT_TRUE(start(s, sh(R"(stty raw -echo; printf 'N:'; head -c 1 | cat -v
                               printf '\033=K:'; exec cat -v)"),
                      base_env()));
    ASSERT_TRUE(wait_for_text(s, "N:"));
    ASSERT_TRUE(send_key(s, VTERM_KEY_KP_5));  // numeric keypad: the digit
    // ESC = is written before K:, so once K: shows the keypad mode has changed and the next keypad
    // 5 is encoded differently.
    ASSERT_TRUE(wait_for_text(s, "N:5K:")) << dump(s);

    ASSERT_TRUE(send_key(s, VTERM_KEY_KP_5));  // after ESC =: SS3 u
    ASSERT_TRUE(send_char(s, U'm', VTERM_MOD_CTRL));
    ASSERT_TRUE(send_char(s, U'a', VTERM_MOD_ALT));
    ASSERT_TRUE(send_key(s, fkey(1)));
    ASSERT_TRUE(wait_for_text(s, "N:5K:^[Ou^[[109;5u^[a^[OP")) << dump(s);

    set_mark(s);
    ASSERT_TRUE(send(s, "x"));
    ASSERT_TRUE(wait_for_text(s, "^[OPx"));
    // Terminal echo is off, so the x comes back once, from cat.
    EXPECT_EQ(bytes_since_mark(s), 1u);

    // exec put cat in the shell's place, so the signal ends the process being waited for; 128 + 15
    // gives 143.
    ASSERT_TRUE(send_signal(s, SIGTERM));
    EXPECT_EQ(wait_exit(s), 128 + SIGTERM);
}

TEST(VtermRun, ExitStatusResizeAndMissingProgram) {
    VtermSession s;
    ASSERT_TRUE(start(s, sh("stty size; read x; stty size; exit 5"), base_env()));
    ASSERT_TRUE(wait_for_text(s, "25 80"));
    // The script is blocked in read, so the new size is in place before the second stty looks at
    // it.
    resize(s, 43, 80);
    ASSERT_TRUE(send(s, "\r"));
    ASSERT_TRUE(wait_for_text(s, "43 80")) << dump(s);
    EXPECT_EQ(wait_exit(s), 5);

    VtermSession missing;
    // start succeeds even here; the failure shows only as status 127 and a message on the
    // terminal.
    ASSERT_TRUE(start(missing, {"/nonexistent/toq"}, base_env()));
    EXPECT_EQ(wait_exit(missing), 127);
    EXPECT_NE(screen_text(missing).find("cannot run"), std::string::npos);
}

TEST(VtermModes, ScanFindsWhatTheBytesLeaveSet) {
    const std::string on =
        "\033[?1049h\033[?7l\033[?1035;1036s\033=\033[?1035l\033[?1036h\033[>4;2m\033[>29u"
        "\033]0;title\007\033[2 q";
    const std::string off =
        "\033[?2026l\033[<u\033[>4m\033[?1035;1036r\033>\033[?7h\033[0m\033[0 q\033[?25h"
        "\033[?1049l";
    Modes running = scan_modes(on);
    EXPECT_EQ(running.dec_mode(1049), 1);
    EXPECT_EQ(running.dec_mode(7), 0);
    EXPECT_EQ(running.dec_mode(1036), 1);
    // Mode 25 is not mentioned in these bytes, and -1 tells that apart from a mode switched off.
    EXPECT_EQ(running.dec_mode(25), -1);
    EXPECT_EQ(running.keypad, 1);
    EXPECT_EQ(running.kitty_depth, 1);
    EXPECT_EQ(running.modify_other_keys, 2);
    EXPECT_EQ(running.cursor_style, 2);

    // Both strings are scanned as one stream, since the kitty pop needs the earlier push: 1 - 1
    // leaves depth 0.
    Modes left = scan_modes(on + off);
    EXPECT_EQ(left.dec_mode(1049), 0);
    EXPECT_EQ(left.dec_mode(7), 1);
    EXPECT_EQ(left.dec_mode(25), 1);
    EXPECT_EQ(left.keypad, 0);
    EXPECT_EQ(left.kitty_depth, 0);
    EXPECT_EQ(left.modify_other_keys, 0);
    EXPECT_EQ(left.cursor_style, 0);
}

TEST(Tmux, ShowsTextAndSendsKeysAsATerminalDoes) {
    TmuxSession t;
    // The byte counts must match the keys sent below: Alt-a is 2, the keypad digit 1 and the kitty
    // sequence 8, which makes 11. The second head takes the 3 bytes of ESC O u.
    ASSERT_TRUE(start(t, R"(stty raw -echo; printf '\033[31mhello\033[0m\r\n'
                            head -c 11 | cat -v; printf '\r\n\033=K:'; head -c 3 | cat -v
                            exit 7)",
                      base_env()))
        << t.error;
    ASSERT_TRUE(wait_for_text(t, "hello")) << capture(t);
    EXPECT_NE(capture(t, true).find("\033[31mhello"), std::string::npos)
        << visible(capture(t, true));

    // Alt-a as ESC a; KP5 is the digit until the program asks for the
    // application keypad; -H gives exact bytes (a kitty-style Ctrl-M).
    ASSERT_TRUE(send_keys(t, {"M-a", "KP5"}));
    ASSERT_TRUE(send_hex(t, "\033[109;5u"));
    ASSERT_TRUE(wait_for_text(t, "^[a5^[[109;5u")) << capture(t);
    ASSERT_TRUE(wait_for_text(t, "K:"));
    ASSERT_TRUE(send_keys(t, {"KP5"}));
    ASSERT_TRUE(wait_for_text(t, "K:^[Ou")) << capture(t);
    EXPECT_EQ(wait_exit(t), 7);
}

}  // namespace
