// A printer that takes nothing, and a printer command that never ends, hold
// the real binary only until Esc: the "Printing File" box is on the screen
// meanwhile, Esc goes back to the main menu with the command ended, and
// SIGTERM ends the program with the typed text rescued.
#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "settings/setup_values.h"
#include "vterm_session.h"

namespace {

using namespace e2e;

struct HeldPrinter {
    const char* what;
    const char* command;  // its process group's number goes to cmd.pid
};
const HeldPrinter kHeldPrinters[] = {
    {"never reads", "|echo $$ >cmd.pid; exec sleep 1000"},
    {"never exits", "|echo $$ >cmd.pid; cat >/dev/null; exec sleep 1000"},
};

// Far more than a pipe holds.
std::string big_text() {
    std::string t;
    for (int i = 0; i < 3000; ++i) t += "line " + std::to_string(i) + std::string(60, '.') + "\r\n";
    return t;
}

bool start_with_printer(VtermSession& s, const TempDir& dir, const char* printer,
                        const std::vector<std::string>& args) {
    SetupValues v = setup_defaults();
    v.default_mode = 1;  // typing inserts
    write_settings(dir.path, v);
    write_file(dir.path + "/notes.txt", big_text());
    auto env = toq_env(dir);
    set_env(env, "TOQ_PRINTER", printer);
    std::vector<std::string> argv = {TOQ_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    return start(s, argv, env, 25, 80, dir.path);
}

// The printer command's process group, once it has started.
// (The editor writes nothing meanwhile, so the file is looked at between
// short pumps.)
int command_group(VtermSession& s, const TempDir& dir) {
    for (int i = 0; i < kTimeoutMs / 50; ++i) {
        const int pid = std::atoi(read_file(dir.path + "/cmd.pid").c_str());
        if (pid > 0) return pid;
        pump(s, 50);
    }
    return 0;
}

bool group_gone(int pid) {
    return ::kill(-pid, 0) != 0 && errno == ESRCH;
}

TEST(HeldPrinter, TheBoxShowsAndEscGoesBackToTheMainMenu) {
    for (const HeldPrinter& p : kHeldPrinters) {
        SCOPED_TRACE(p.what);
        TempDir dir;
        VtermSession s;
        ASSERT_TRUE(start_with_printer(s, dir, p.command, {}));
        ASSERT_TRUE(wait_for_text(s, "6. Exit TOQ")) << dump(s);
        ASSERT_TRUE(send(s, "2"));
        ASSERT_TRUE(wait_for_text(s, "Print File")) << dump(s);
        ASSERT_TRUE(send(s, "notes.txt\r"));
        ASSERT_TRUE(wait_for_text(s, "Print Parameters")) << dump(s);
        ASSERT_TRUE(send(s, "\x1b[6~"));  // PgDn
        ASSERT_TRUE(wait_for_text(s, "Printing File")) << dump(s);
        const int group = command_group(s, dir);
        ASSERT_GT(group, 0);
        // Over the Print Parameters dialog, which stays open until the print ends.
        const std::vector<std::string> want = {
            "",
            "",
            "        ╔══════════════════════════════════════════════════════════════╗",
            "        ║                  TOQ (r) Text Editor,  V 5.02                ║",
            "        ║  A full-screen editor for plain ASCII text, in a terminal    ║",
            "        ║             Written by the TOQ project, free to use          ║",
            "        ║                                                              ║",
            "        ║ Pick an item by its number, or with the bar and Enter        ║",
            "        ╚══════════════════════════════════════════════════════════════╝",
            "",
            "        ╔═══════════════════╔═══════════════╡ Print Parameters ╞═══════════════╗",
            "        ║   Path: " + dir.path.substr(0, 10) +
                "║  print header      yes                           ║",
            "        ║   File: notes.txt ║  print line nos    yes                           ║",
            "        ║                   ║  title                                           ║",
            "        ║   TOQ.CFG        n║ ╔═══════════════════╗                            ║",
            "        ║                   ║ ║   Printing File   ║                            ║",
            "        ║                   ║ ╚═╡ <Esc> to halt ╞═╝                            ║",
            "        ║                   ║  top margin        3                             ║",
            "        ║                   ║  bottom margin     3                             ║",
            "        ║                   ║  left margin       10                            ║",
            "        ║                   ║                                                  ║",
            "        ║                   ║  setup string      \\x0f                          ║",
            "        ╚═════╡ Ctrl-PgDn fo║  reset string      \\x12                          ║",
            "                            ╚════════════════╡ <PgDn> to print ╞═══════════════╝",
            "",
        };
        EXPECT_EQ(screen_rows(s), want) << dump(s);
        EXPECT_FALSE(s.cursor_visible);
        ASSERT_TRUE(send(s, "\x1b"));
        ASSERT_TRUE(wait_until(s, [&] {
            return screen_text(s).find("Print Parameters") == std::string::npos;
        })) << dump(s);
        EXPECT_NE(screen_text(s).find("6. Exit TOQ"), std::string::npos) << dump(s);
        EXPECT_EQ(screen_text(s).find("ERROR"), std::string::npos) << dump(s);
        EXPECT_TRUE(group_gone(group));
        ::kill(-group, SIGKILL);
    }
}

// Write of the whole text to the printer, held there: SIGTERM ends the
// program by that signal, with the typed text in the rescue copy.
TEST(HeldPrinter, SigtermRescuesTheTypedText) {
    for (const HeldPrinter& p : kHeldPrinters) {
        SCOPED_TRACE(p.what);
        TempDir dir;
        VtermSession s;
        ASSERT_TRUE(start_with_printer(s, dir, p.command, {"notes.txt"}));
        ASSERT_TRUE(wait_for_text(s, "line 0")) << dump(s);
        ASSERT_TRUE(send(s, "xy"));
        ASSERT_TRUE(wait_for_text(s, "xyline 0")) << dump(s);
        ASSERT_TRUE(send(s, "\x1bw"));  // Alt-W: Write
        ASSERT_TRUE(wait_for_text(s, "WRITE")) << dump(s);
        ASSERT_TRUE(send(s, "tb"));  // from Top to Bottom
        ASSERT_TRUE(wait_for_text(s, "WRITE TO FILE")) << dump(s);
        ASSERT_TRUE(send(s, "prn\r"));
        const int group = command_group(s, dir);
        ASSERT_GT(group, 0);
        ASSERT_TRUE(send_signal(s, SIGTERM));
        EXPECT_EQ(wait_exit(s), 128 + SIGTERM) << dump(s);
        EXPECT_EQ(read_file(dir.path + "/notes.txt.SAV").substr(0, 8), "xyline 0");
        ::kill(-group, SIGKILL);
    }
}

}  // namespace
