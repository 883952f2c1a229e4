// The help viewer's stand-in for screen tests.
#include "fake_help.h"

#include <unistd.h>

#include <climits>
#include <filesystem>

#include "screen_text.h"
#include "ui/help_file.h"
#include "ui/help_hook.h"
#include "ui/window.h"

namespace {

// Stands in for the help viewer through one shared record. use_fake_help clears it and installs
// answer as the menu hook; each call then overwrites the last request and the screen text, while
// calls keeps counting.
FakeHelp g_fake;

Window* answer(int top, int right, char subject, const char* title) {
    g_fake.calls++;
    g_fake.top = top;
    g_fake.right = right;
    g_fake.subject = subject;
    g_fake.title = title;
    g_fake.rows = screen_rows_text();
    // Runs once the record is filled but before the window opens, so it still finds the screen as
    // the menu left it.
    if (g_fake.also) g_fake.also();
    if (g_fake.window_width == 0) return nullptr;
    return open_window(true, top, right - g_fake.window_width, 4, g_fake.window_width, "Help", "",
                       kClassHelp);
}

}  // namespace

std::string FakeHelp::rows_between(int from, int to) const {
    std::string out;
    for (int r = from; r <= to && r <= static_cast<int>(rows.size()); ++r)
        out += rows[r - 1] + "\n";
    return out;
}

FakeHelp& use_fake_help(int window_width, void (*also)()) {
    // Assigning in place keeps references from earlier calls valid, though their contents are
    // wiped.
    g_fake = FakeHelp{};
    g_fake.window_width = window_width;
    g_fake.also = also;
    set_menu_help_hook(answer);
    return g_fake;
}

FakeHelp& fake_help() {
    return g_fake;
}

std::string built_help_file() {
    char exe[PATH_MAX] = {};
    // readlink adds no terminator, so the string is built from n.
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return "";
    return std::filesystem::path(std::string(exe, static_cast<size_t>(n))).parent_path() /
           kHelpFileName;
}
