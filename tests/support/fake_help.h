// Help for screen tests. A stand-in for the help viewer behind the menus'
// help key: what it was asked, the screen as it stood then (the one moment a
// test can read a menu that is closed again before its command returns) and,
// when given a width, a small saved "Help" window of its own, as the viewer
// leaves one open. And where the built help file is.
#pragma once
#include <string>
#include <vector>

struct FakeHelp {
    int calls = 0;
    int top = 0, right = 0;
    char subject = 0;
    std::string title;
    std::vector<std::string> rows;  // screen_rows_text() at the last call
    int window_width = 0;           // 0: no window, as when there is no page
    void (*also)() = nullptr;       // whatever more a test takes at each call

    // Rows from..to (1-based) of the last call, each ended by "\n".
    std::string rows_between(int from, int to) const;
};

// The stand-in, fresh, with its menu help hook in place until the next
// reset of the units.
FakeHelp& use_fake_help(int window_width = 0, void (*also)() = nullptr);
FakeHelp& fake_help();

// The real thing: the TOQ.HLP the build put beside the test program.
std::string built_help_file();
