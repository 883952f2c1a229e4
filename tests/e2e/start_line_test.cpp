// "+LINE" before a name on the command line: each file opens at its line.
#include <gtest/gtest.h>

#include <string>

#include "settings/setup_values.h"
#include "tmux_session.h"
#include "vterm_session.h"

namespace {

using namespace e2e;

std::string numbered(const char* word, int lines) {
    std::string s;
    for (int i = 1; i <= lines; ++i) s += std::string(word) + " " + std::to_string(i) + "\n";
    return s;
}

// The status line of the current file once the editor is up.
std::string status_after(const std::string& args, const char* first_text) {
    TempDir dir;
    write_settings(dir.path, setup_defaults());
    write_file(dir.path + "/a.txt", numbered("alpha", 40));
    write_file(dir.path + "/b.txt", numbered("bravo", 10));
    write_file(dir.path + "/+5", "plus five\n");
    TmuxSession t;
    if (!start(t, std::string(TOQ_BINARY) + " " + args, toq_env(dir), 25, 80, dir.path)) {
        return t.error;
    }
    if (!wait_for_text(t, first_text)) return capture(t);
    std::string screen = capture(t);
    if (args.find("b.txt") != std::string::npos) {
        // Other, slot 1: the second file keeps the line it opened on.
        send_keys(t, {"M-o"});
        wait_for_text(t, "OTHER FILE");
        send_keys(t, {"1"});
        wait_for_text(t, "╡ b.txt ╞");
        screen += capture(t);
    }
    return screen;
}

TEST(StartLine, EachFileOpensAtItsLine) {
    struct Case {
        const char* args;
        const char* first_text;  // on screen once the first file is shown
        const char* expect;      // and this too (after the switch to b.txt, if named)
    };
    const Case cases[] = {
        {"+5 a.txt", "alpha 5«", "Line:     5  Col:    1"},
        {"+99 a.txt", "alpha 40«", "Line:    41  Col:    1"},  // past the end: the last line
        {"+0 a.txt", "alpha 1«", "Line:     1  Col:    1"},
        {"a.txt +7 b.txt", "alpha 1«", "Line:     7  Col:    1"},
        {"+12 a.txt +3 b.txt", "Line:    12  Col:    1", "Line:     3  Col:    1"},
        {"-- +5", "plus five«", "╡ +5 ╞"},  // after "--" a "+" word is a name
    };
    for (const Case& c : cases) {
        const std::string screen = status_after(c.args, c.first_text);
        EXPECT_NE(screen.find(c.first_text), std::string::npos) << c.args << "\n" << screen;
        EXPECT_NE(screen.find(c.expect), std::string::npos) << c.args << "\n" << screen;
    }
}

}  // namespace
