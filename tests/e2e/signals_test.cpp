// The real binary told to end from outside: every ending signal and a crash
// leave the terminal as it was and the typed text in a rescue copy, also when
// the terminal has stopped reading; SIGPIPE and SIGXFSZ end nothing; SIGTSTP
// hands the terminal back and fg takes it again. And bracketed paste.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "settings/setup_values.h"
#include "tmux_session.h"
#include "vterm_session.h"

namespace {

using namespace e2e;

// TOQ.CFG with the built-in settings in insert mode, so typing inserts.
void write_config(const std::string& dir) {
    SetupValues v = setup_defaults();
    v.default_mode = 1;
    write_settings(dir, v);
}

// toq on notes.txt with "xy" typed and on the screen.
bool start_typed(VtermSession& s, const TempDir& dir, const std::string& text = "alpha\r\n") {
    write_config(dir.path);
    write_file(dir.path + "/notes.txt", text);
    return start(s, {TOQ_BINARY, "notes.txt"}, toq_env(dir), 25, 80, dir.path) &&
           wait_for_text(s, "notes.txt") && send(s, "xy") &&
           wait_for_text(s, "xy" + text.substr(0, 5));
}

TEST(Signals, EveryEndingSignalRestoresTheTerminalAndRescues) {
    for (int sig : {SIGUSR1, SIGALRM, SIGQUIT, SIGXCPU, SIGRTMIN + 2, SIGHUP}) {
        SCOPED_TRACE(sig);
        TempDir dir;
        VtermSession s;
        ASSERT_TRUE(start_typed(s, dir)) << dump(s);
        ASSERT_TRUE(send_signal(s, sig));
        EXPECT_EQ(wait_exit(s), 128 + sig);
        EXPECT_EQ(read_file(dir.path + "/notes.txt.SAV").substr(0, 9), "xyalpha\r\n");
        const Modes m = scan_modes(s.output);
        EXPECT_EQ(m.dec_mode(1049), 0);
        EXPECT_EQ(m.dec_mode(2004), 0);
        EXPECT_EQ(m.kitty_depth, 0);
        // Standard error, the terminal again, says where the text went.
        EXPECT_EQ(
            screen_text(s).rfind("toq: the unsaved text of " + dir.path + "/notes.txt is in ", 0),
            0u)
            << dump(s);
    }
}

TEST(Signals, PipeAndFileSizeSignalsEndNothing) {
    TempDir dir;
    VtermSession s;
    ASSERT_TRUE(start_typed(s, dir)) << dump(s);
    ASSERT_TRUE(send_signal(s, SIGPIPE));
    ASSERT_TRUE(send_signal(s, SIGXFSZ));
    ASSERT_TRUE(send(s, "z"));
    EXPECT_TRUE(wait_for_text(s, "xyzalpha")) << dump(s);
}

// A save past the file size limit is a failed write with its message, not
// the end of the program.
TEST(Signals, SavePastTheFileSizeLimitIsAnError) {
    TempDir dir;
    write_config(dir.path);
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += "a line of the text that is far too long for the limit\r\n";
    write_file(dir.path + "/notes.txt", text);
    VtermSession s;
    ASSERT_TRUE(
        start(s, {"/bin/sh", "-c", std::string("ulimit -f 4; exec ") + TOQ_BINARY + " notes.txt"},
              toq_env(dir), 25, 80, dir.path));
    ASSERT_TRUE(wait_for_text(s, "notes.txt")) << dump(s);
    ASSERT_TRUE(send(s, "x\x1bq"));
    ASSERT_TRUE(wait_for_text(s, "Save edit file")) << dump(s);
    ASSERT_TRUE(send(s, "w"));  // Write and continue
    EXPECT_TRUE(wait_for_text(s, "ERROR")) << dump(s);
    EXPECT_FALSE(s.reaped);
    pump(s, 100);
    EXPECT_EQ(waitpid(s.pid, nullptr, WNOHANG), 0) << "the program ended";
}

// A crash: the copy is a last effort and never goes over an existing file.
TEST(Signals, CrashLeavesALastEffortCopyBesideAnOlderOne) {
    TempDir dir;
    write_file(dir.path + "/notes.txt.SAV", "older");
    VtermSession s;
    ASSERT_TRUE(start_typed(s, dir)) << dump(s);
    ASSERT_TRUE(send_signal(s, SIGSEGV));
    EXPECT_EQ(wait_exit(s), 128 + SIGSEGV);
    EXPECT_EQ(read_file(dir.path + "/notes.txt.SAV"), "older");
    EXPECT_EQ(read_file(dir.path + "/notes.txt.1.SAV").substr(0, 9), "xyalpha\r\n");
    EXPECT_EQ(scan_modes(s.output).dec_mode(1049), 0);
}

// Nothing reads the terminal any more: the editor is held in its write, and
// SIGTERM must still end it with the rescue.
TEST(Signals, TerminalThatStopsReadingDoesNotHoldTheRescue) {
    TempDir dir;
    std::string text;
    for (int i = 0; i < 3000; ++i)
        text += "line " + std::to_string(i) + std::string(70, '.') + "\r\n";
    VtermSession s;
    ASSERT_TRUE(start_typed(s, dir, text)) << dump(s);
    // Frames of whole pages, one per key: far more than the pty holds.
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(send(s, "\x1b[6~"));
        usleep(5000);
    }
    ASSERT_TRUE(send_signal(s, SIGTERM));
    int status = 0;
    pid_t r = 0;
    for (int i = 0; i < 100 && r == 0; ++i) {
        r = waitpid(s.pid, &status, WNOHANG);
        if (r == 0) usleep(50 * 1000);
    }
    ASSERT_EQ(r, s.pid) << "still held in its write";
    s.reaped = true;
    s.wait_status = status;
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    EXPECT_EQ(read_file(dir.path + "/notes.txt.SAV").substr(0, 7), "xyline ");
}

// A pasted block goes in as it is: the indentation does not compound, the
// line ends are the file's.
TEST(Signals, BracketedPasteIsOneLiteralBlock) {
    TempDir dir;
    VtermSession s;
    ASSERT_TRUE(start_typed(s, dir)) << dump(s);
    EXPECT_EQ(scan_modes(s.output).dec_mode(2004), 1);
    ASSERT_TRUE(send(s, "\x1b[200~0\r    4\r        8\r    4\r0\x1b[201~"));
    ASSERT_TRUE(wait_for_text(s, "Line:     5")) << dump(s);
    ASSERT_TRUE(send(s, "\x1bq"));  // Quit
    ASSERT_TRUE(wait_for_text(s, "Save edit file")) << dump(s);
    ASSERT_TRUE(send(s, "s"));
    ASSERT_TRUE(wait_for_text(s, "Edit a file")) << dump(s);
    EXPECT_EQ(read_file(dir.path + "/notes.txt").substr(0, 34),
              "xy0\r\n    4\r\n        8\r\n    4\r\n0alp");
}

// A paste into a dialog's field is typed there: the Locate text, the name
// to write to.
TEST(Signals, BracketedPasteIntoAFieldIsTypedText) {
    TempDir dir;
    VtermSession s;
    ASSERT_TRUE(start_typed(s, dir, "alpha C00007\r\n")) << dump(s);
    ASSERT_TRUE(send(s, "\x1bl"));  // Locate
    ASSERT_TRUE(send(s, "\x1b[200~C00007\x1b[201~"));
    ASSERT_TRUE(send(s, "\r\r"));
    ASSERT_TRUE(wait_for_text(s, "Col:    9")) << dump(s);
    ASSERT_TRUE(send(s, "\x1bw"));  // Write, top to bottom
    ASSERT_TRUE(send(s, "tb"));
    ASSERT_TRUE(send(s, "\x1b[200~pasted.txt\x1b[201~\r"));
    ASSERT_TRUE(send(s, "z"));
    ASSERT_TRUE(wait_for_text(s, "xyalpha zC00007")) << dump(s);
    EXPECT_EQ(read_file(dir.path + "/pasted.txt").substr(0, 14), "xyalpha C00007");
}

// Keys typed while only "terminal too small" shows are thrown away: the
// Alt-Q A typed then abandons nothing.
TEST(Signals, KeysTypedWhileTheTerminalIsTooSmallDoNothing) {
    TempDir dir;
    VtermSession s;
    ASSERT_TRUE(start_typed(s, dir)) << dump(s);
    resize(s, 20, 70);
    ASSERT_TRUE(send_signal(s, SIGWINCH));
    ASSERT_TRUE(wait_for_text(s, "terminal too small")) << dump(s);
    ASSERT_TRUE(send(s, "\x1bqa"));
    usleep(500 * 1000);  // read (and thrown away) while still too small
    resize(s, 25, 80);
    ASSERT_TRUE(send_signal(s, SIGWINCH));
    ASSERT_TRUE(wait_for_text(s, "notes.txt")) << dump(s);
    ASSERT_TRUE(send(s, "z"));
    EXPECT_TRUE(wait_for_text(s, "xyzalpha")) << dump(s);
}

// Job control in a real shell: the stop gives the terminal back to it, fg
// brings the editor back with everything painted.
TEST(Signals, StopFromOutsideAndForegroundAgain) {
    TempDir dir;
    write_config(dir.path);
    write_file(dir.path + "/notes.txt", "alpha\r\n");
    TmuxSession t;
    ASSERT_TRUE(
        start(t, "PS1='ready$ ' exec bash --norc --noprofile -i", toq_env(dir), 25, 80, dir.path))
        << t.error;
    ASSERT_TRUE(wait_for_text(t, "ready$")) << capture(t);
    ASSERT_TRUE(send_text(t, std::string(TOQ_BINARY) + " notes.txt\n"));
    // Not the file's name: the shell echoes that before the editor runs, and
    // keys sent then are flushed when the editor takes the terminal.
    ASSERT_TRUE(wait_for_text(t, "Line:     1")) << capture(t);
    ASSERT_TRUE(send_text(t, "xy"));
    ASSERT_TRUE(wait_for_text(t, "xyalpha")) << capture(t);
    std::string shell;
    tmux(t, {"display-message", "-p", "#{pane_pid}"}, &shell);
    shell = shell.substr(0, shell.find('\n'));
    const std::string children =
        read_file("/proc/" + shell + "/task/" + shell + "/children");  // the editor alone
    ASSERT_FALSE(children.empty());
    ASSERT_EQ(kill(std::stoi(children), SIGTSTP), 0);
    ASSERT_TRUE(wait_for_text(t, "Stopped")) << capture(t);
    EXPECT_EQ(capture(t).find("xyalpha"), std::string::npos) << capture(t);
    ASSERT_TRUE(send_text(t, "fg\n"));
    ASSERT_TRUE(wait_for_text(t, "xyalpha")) << capture(t);
    EXPECT_NE(capture(t).find("Line:     1"), std::string::npos) << capture(t);
    ASSERT_TRUE(send_text(t, "z"));
    EXPECT_TRUE(wait_for_text(t, "xyzalpha")) << capture(t);
}

// What a person does in tmux: paste-buffer -p sends the block bracketed.
TEST(Signals, PasteInTmux) {
    TempDir dir;
    write_config(dir.path);
    write_file(dir.path + "/notes.txt", "alpha\r\n");
    TmuxSession t;
    ASSERT_TRUE(start(t, std::string(TOQ_BINARY) + " notes.txt", toq_env(dir), 25, 80, dir.path))
        << t.error;
    ASSERT_TRUE(wait_for_text(t, "alpha")) << capture(t);
    ASSERT_EQ(tmux(t, {"set-buffer", "one\n  two\n    three\n"}), 0);
    ASSERT_EQ(tmux(t, {"paste-buffer", "-p"}), 0);
    ASSERT_TRUE(wait_for_text(t, "Line:     4")) << capture(t);
    const std::string screen = capture(t);
    EXPECT_NE(screen.find("  two"), std::string::npos) << screen;
    EXPECT_NE(screen.find("    three"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("      three"), std::string::npos) << screen;
}

}  // namespace
