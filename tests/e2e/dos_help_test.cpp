// In a real terminal (tmux): the Dos command gives the shell the terminal in
// its normal state (main screen, cooked mode, cursor shown, keypad mode off),
// runs a typed command, and after "exit" the editor is back as it was; the
// Help command and the ASCII table show their windows from the built TOQ.HLP.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "settings/setup_values.h"
#include "tmux_session.h"
#include "vterm_session.h"

namespace {

using namespace e2e;

std::string pane_flag(TmuxSession& t, const char* format) {
    std::string out;
    tmux(t, {"display-message", "-p", format}, &out);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

// The program directory: the built-in settings and the built help file.
void program_files(const TempDir& dir) {
    write_settings(dir.path, setup_defaults());
    const std::string binary = TOQ_BINARY;
    write_file(dir.path + "/TOQ.HLP", read_file(binary.substr(0, binary.rfind('/')) + "/TOQ.HLP"));
}

// toq notes.txt in tmux, dir being the program directory, with /bin/sh as
// the shell and "shell$ " as its prompt.
bool start_toq(TmuxSession& t, const TempDir& dir, const std::string& memory_kb = "") {
    program_files(dir);
    auto env = toq_env(dir);
    set_env(env, "COMSPEC", "/bin/sh");
    set_env(env, "PS1", "shell$ ");
    if (!memory_kb.empty()) set_env(env, "TOQ_MEMORY", memory_kb);
    return start(t, std::string(TOQ_BINARY) + " notes.txt", env, 25, 80, dir.path);
}

TEST(DosE2e, ShellRunsACommandAndTheEditorComesBack) {
    TempDir dir;
    write_file(dir.path + "/notes.txt", "first line\nsecond line\n");
    TmuxSession t;
    ASSERT_TRUE(start_toq(t, dir)) << t.error;
    ASSERT_TRUE(wait_for_text(t, "second line«")) << capture(t);
    EXPECT_EQ(pane_flag(t, "#{alternate_on}"), "1");

    ASSERT_TRUE(send_keys(t, {"M-d"}));
    ASSERT_TRUE(wait_for_text(t, "shell$")) << capture(t);
    EXPECT_NE(capture(t).find("Type \"exit\" to return to TOQ"), std::string::npos) << capture(t);
    EXPECT_EQ(pane_flag(t, "#{alternate_on}"), "0");
    EXPECT_EQ(pane_flag(t, "#{cursor_flag}"), "1");
    EXPECT_EQ(pane_flag(t, "#{keypad_flag}"), "0");
    // A command typed and run at all proves cooked mode: raw mode would
    // neither echo it nor turn Enter into a new line.
    ASSERT_TRUE(send_text(t, "echo from-the-shell > out.txt"));
    ASSERT_TRUE(send_keys(t, {"Enter"}));
    ASSERT_TRUE(wait_for_text(t, "shell$ echo from-the-shell > out.txt")) << capture(t);
    ASSERT_TRUE(send_text(t, "exit"));
    ASSERT_TRUE(send_keys(t, {"Enter"}));

    ASSERT_TRUE(wait_for_text(t, "second line«")) << capture(t);
    const std::string back = capture(t);
    EXPECT_NE(back.find("TOQ: Help Insert Erase"), std::string::npos) << back;
    EXPECT_NE(back.find("Line:     1  Col:    1"), std::string::npos) << back;
    EXPECT_EQ(back.find("shell$"), std::string::npos) << back;
    EXPECT_EQ(pane_flag(t, "#{alternate_on}"), "1");
    EXPECT_EQ(read_file(dir.path + "/out.txt"), "from-the-shell\n");

    // The editor still takes keys: overwrite, save, leave.
    ASSERT_TRUE(send_text(t, "x"));
    ASSERT_TRUE(wait_for_text(t, "xirst line«")) << capture(t);
    ASSERT_TRUE(send_keys(t, {"M-q", "k"}));
    EXPECT_EQ(wait_exit(t), 0);
    EXPECT_EQ(read_file(dir.path + "/notes.txt"), "xirst line\nsecond line\n");
}

// The editor is told to end while the shell runs: its unsaved text is in
// notes.txt.SAV, the file itself untouched. The file fills most of a 64 KB
// block, so that packing moves its start: only the unpacked memory holds it.
TEST(DosE2e, TerminationWhileTheShellRunsRescuesTheText) {
    TempDir dir;
    std::string text;
    for (int i = 0; text.size() < 25000; ++i) text += "kept line " + std::to_string(i) + "\n";
    write_file(dir.path + "/notes.txt", text);
    TmuxSession t;
    ASSERT_TRUE(start_toq(t, dir, "64")) << t.error;
    ASSERT_TRUE(wait_for_text(t, "kept line 0«")) << capture(t);
    ASSERT_TRUE(send_keys(t, {"IC"}));
    ASSERT_TRUE(send_text(t, "typed "));
    ASSERT_TRUE(wait_for_text(t, "typed kept")) << capture(t);
    ASSERT_TRUE(send_keys(t, {"M-d"}));
    ASSERT_TRUE(wait_for_text(t, "shell$")) << capture(t);
    ASSERT_TRUE(send_text(t, "kill -TERM $PPID"));
    ASSERT_TRUE(send_keys(t, {"Enter"}));
    std::string saved;
    for (int i = 0; i < 200 && saved.empty(); ++i) {
        usleep(20 * 1000);
        saved = read_file(dir.path + "/notes.txt.SAV");
    }
    EXPECT_EQ(saved, "typed " + text);
    EXPECT_EQ(read_file(dir.path + "/notes.txt"), text);
    EXPECT_EQ(pane_flag(t, "#{alternate_on}"), "0");
    EXPECT_EQ(pane_flag(t, "#{keypad_flag}"), "0");
}

TEST(DosE2e, HelpPagesAndTheAsciiTable) {
    TempDir dir;
    write_file(dir.path + "/notes.txt", "text\n");
    TmuxSession t;
    ASSERT_TRUE(start_toq(t, dir)) << t.error;
    ASSERT_TRUE(wait_for_text(t, "text«")) << capture(t);

    ASSERT_TRUE(send_keys(t, {"M-h"}));
    ASSERT_TRUE(wait_for_text(t, "TOQ HELP")) << capture(t);
    ASSERT_TRUE(send_keys(t, {"Z"}));
    ASSERT_TRUE(wait_for_text(t, "Help: Zap")) << capture(t);
    EXPECT_NE(capture(t).find("Zap (Alt-Z) removes a range of the text."), std::string::npos)
        << capture(t);
    ASSERT_TRUE(send_keys(t, {"Space", "Escape"}));
    ASSERT_TRUE(send_keys(t, {"M-y"}));
    ASSERT_TRUE(wait_for_text(t, "ASCII Table")) << capture(t);
    EXPECT_NE(capture(t).find("Dec Hex   Ctrl Abr"), std::string::npos) << capture(t);
    ASSERT_TRUE(send_keys(t, {"Escape", "M-q", "a"}));
    ASSERT_TRUE(wait_for_text(t, "6. Exit TOQ")) << capture(t);
    // The main menu's help, from its item 5.
    ASSERT_TRUE(send_keys(t, {"5"}));
    ASSERT_TRUE(wait_for_text(t, "Help: MAIN MENU")) << capture(t);
    ASSERT_TRUE(send_keys(t, {"5", "6"}));
    EXPECT_EQ(wait_exit(t), 0);
}

}  // namespace
