// The screen follows the terminal, as a person sees it: a start at 80 x 24
// shows the editor, larger terminals are filled, and a storm of sizes in tmux
// (some too small, typing between them) leaves the text as typed and the
// screen as a fresh start at the last size paints it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "settings/setup_values.h"
#include "tmux_session.h"
#include "vterm_session.h"

namespace {

using namespace e2e;

bool start_toq(TmuxSession& t, const TempDir& dir, int rows, int cols,
               std::vector<std::string> env = {}) {
    std::vector<std::string> all = toq_env(dir);
    for (size_t i = 0; i + 1 < env.size(); i += 2) set_env(all, env[i], env[i + 1]);
    return start(t, std::string(TOQ_BINARY) + " notes.txt", all, rows, cols, dir.path);
}

bool resize(TmuxSession& t, int rows, int cols) {
    return tmux(t, {"resize-window", "-t", "main", "-x", std::to_string(cols), "-y",
                    std::to_string(rows)}) == 0;
}

std::vector<std::string> rows_of(const std::string& pane) {
    std::vector<std::string> rows;
    size_t at = 0;
    for (size_t end; (end = pane.find('\n', at)) != std::string::npos; at = end + 1)
        rows.push_back(pane.substr(at, end - at));
    if (at < pane.size()) rows.push_back(pane.substr(at));
    return rows;
}

// "Line:     1  Col:   12", as the status line writes it.
std::string status_at(int col) {
    char text[32];
    std::snprintf(text, sizeof text, "Line:     1  Col:%5d", col);
    return text;
}

// The resident memory of the pane's editor in KB (the pane's shell may have
// started it as its child).
long resident_kb(TmuxSession& t) {
    std::string pid;
    tmux(t, {"display-message", "-p", "-t", "main", "#{pane_pid}"}, &pid);
    pid = pid.substr(0, pid.find('\n'));
    if (read_file("/proc/" + pid + "/comm") != "toq\n") {
        const std::string children = read_file("/proc/" + pid + "/task/" + pid + "/children");
        pid = children.substr(0, children.find(' '));
    }
    std::ifstream status("/proc/" + pid + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
}

// Code points of a UTF-8 text.
size_t width_of(const std::string& s) {
    size_t n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

// Polls the pane until the editor has laid itself out for rows x cols: as
// many rows, the edit window's top edge across all the columns.
bool wait_for_layout(TmuxSession& t, int rows, int cols) {
    for (int waited = 0; waited < kTimeoutMs; waited += 20) {
        // The pane's last row holds text: capture-pane keeps every row.
        const std::vector<std::string> r = rows_of(capture(t));
        if (static_cast<int>(r.size()) == rows && width_of(r[2]) == static_cast<size_t>(cols))
            return true;
        usleep(20 * 1000);
    }
    return false;
}

TEST(ScreenSize, EveryTerminalFromTheSmallestUpIsFilled) {
    TempDir dir;
    ASSERT_TRUE(write_settings(dir.path, setup_defaults()));
    std::string text;
    for (int i = 1; i <= 100; ++i) text += "l" + std::to_string(i) + "\r\n";
    ASSERT_TRUE(write_file(dir.path + "/notes.txt", text));
    const struct { int rows, cols; } sizes[] = {{24, 80}, {40, 120}, {60, 200}};
    for (const auto& z : sizes) {
        TmuxSession t;
        ASSERT_TRUE(start_toq(t, dir, z.rows, z.cols)) << t.error;
        ASSERT_TRUE(wait_for_layout(t, z.rows, z.cols)) << capture(t);
        const std::vector<std::string> rows = rows_of(capture(t));
        EXPECT_EQ(rows[0].substr(0, 9), "TOQ: Help");
        EXPECT_NE(rows[2].find("╡ notes.txt ╞"), std::string::npos) << rows[2];
        EXPECT_EQ(rows[3], "l1«");
        EXPECT_EQ(rows[z.rows - 1], "l" + std::to_string(z.rows - 3) + "«");
        ASSERT_TRUE(send_keys(t, {"M-q", "a", "Escape"}));  // keys work at once
        EXPECT_EQ(wait_exit(t), 0) << capture(t);
    }
}

// Hundreds of sizes, a few under 80 x 24, a character typed now and then
// once the editor shows it has the size. Memory stays bounded (the
// sanitizer's quarantine kept small, so that what grows is the editor's).
TEST(ScreenSize, AResizeStormLeavesTheTextAsTypedAndAFreshScreen) {
    TempDir dir;
    ASSERT_TRUE(write_settings(dir.path, setup_defaults()));
    std::string text;
    for (int i = 1; i <= 80; ++i) text += "line " + std::to_string(i) + " of the notes\r\n";
    ASSERT_TRUE(write_file(dir.path + "/notes.txt", text));
    TmuxSession t;
    ASSERT_TRUE(start_toq(t, dir, 25, 80, {"ASAN_OPTIONS", "quarantine_size_mb=4:detect_leaks=0"}))
        << t.error;
    ASSERT_TRUE(wait_for_text(t, "line 1 of the notes«")) << capture(t);
    const long before_kb = resident_kb(t);
    ASSERT_GT(before_kb, 0);

    uint32_t lcg = 12345;
    auto next = [&lcg](int lo, int hi) {
        lcg = lcg * 1103515245u + 12345u;
        return lo + static_cast<int>((lcg >> 8) % static_cast<uint32_t>(hi - lo + 1));
    };
    std::string typed;
    bool saw_too_small = false;
    for (int i = 0; i < 300; ++i) {
        const int rows = next(16, 70), cols = next(60, 220);
        ASSERT_TRUE(resize(t, rows, cols)) << t.error;
        const bool small = rows < 24 || cols < 80;
        if (small && !saw_too_small) {
            ASSERT_TRUE(wait_for_text(t, "terminal too small")) << capture(t);
            saw_too_small = true;
        }
        if (small || i % 6 != 0) continue;
        const char c = static_cast<char>('a' + typed.size() % 26);
        ASSERT_TRUE(wait_for_text(t, status_at(static_cast<int>(typed.size()) + 1))) << capture(t);
        ASSERT_TRUE(send_text(t, std::string(1, c)));
        typed += c;
        ASSERT_TRUE(wait_for_text(t, status_at(static_cast<int>(typed.size()) + 1))) << capture(t);
    }
    EXPECT_TRUE(saw_too_small);
    EXPECT_GT(typed.size(), 20u);
    ASSERT_TRUE(resize(t, 30, 100));
    ASSERT_TRUE(wait_for_layout(t, 30, 100)) << capture(t);
    // Written, the text is the file's: the title loses its changed mark.
    ASSERT_TRUE(send_keys(t, {"M-q", "w"}));
    ASSERT_TRUE(wait_for_text(t, "╡ notes.txt ╞")) << capture(t);
    const std::string after = capture(t, true);
    EXPECT_LT(resident_kb(t) - before_kb, 32 * 1024);

    ASSERT_TRUE(send_keys(t, {"M-q", "s"}));  // saved, back in the main menu
    ASSERT_TRUE(wait_for_text(t, "1. Edit a file")) << capture(t);
    // Overwriting line 1 past its end lengthens it.
    const size_t line_1 = text.find("\r\n");
    EXPECT_EQ(read_file(dir.path + "/notes.txt"),
              typed + text.substr(std::min(typed.size(), line_1)));

    // What a start at 100 x 30 on the saved file shows with the cursor there.
    TmuxSession fresh;
    ASSERT_TRUE(start_toq(fresh, dir, 30, 100)) << fresh.error;
    ASSERT_TRUE(wait_for_layout(fresh, 30, 100)) << capture(fresh);
    ASSERT_TRUE(send_keys(fresh, std::vector<std::string>(typed.size(), "Right")));
    ASSERT_TRUE(wait_for_text(fresh, status_at(static_cast<int>(typed.size()) + 1)))
        << capture(fresh);
    EXPECT_EQ(capture(fresh, true), after);
}

}  // namespace
