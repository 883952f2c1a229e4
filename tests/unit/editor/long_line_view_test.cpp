// Lines longer than a small memory block holds, on the headless grid: every
// sideways scroll, cursor move and edit near the far end of such a line pages
// while rows are painted, and the window must still show the text's columns.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/editor.h"
#include "editor_screen.h"
#include "key_script.h"
#include "platform/keyboard.h"
#include "platform/memory.h"
#include "screen_text.h"
#include "settings/setup_values.h"
#include "store/check.h"
#include "store/store.h"
#include "ui/keycodes.h"
#include "ui/video.h"

namespace {

constexpr int kFirstTextRow = 4;  // screen row of the edit window's row 1

std::string repeated(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// The screen when the case's keys were used up, and the text after one more
// Esc (which flushes typing still pending and paints nothing).
struct Seen {
    int stage = 0;
    std::vector<std::string> rows;
    int cursor_row = 0, cursor_col = 0;
    int first_col = 0, view_row = 0, view_col = 0;
    std::string text;
};
Seen g_seen;

void take_screen() {
    g_seen.rows = screen_rows_text();
    read_cursor(&g_seen.cursor_row, &g_seen.cursor_col);
    const View& v = editor().view;
    g_seen.first_col = v.first_col;
    g_seen.view_row = v.row;
    g_seen.view_col = v.col;
}

void take_when_used_up() {
    take_screen_then_text(g_seen.stage, take_screen, g_seen.text, {KEY_ALT_Q, 'A'});
}

std::vector<std::string> split_lines(const std::string& text, const std::string& eol) {
    std::vector<std::string> lines;
    size_t at = 0;
    for (size_t end; (end = text.find(eol, at)) != std::string::npos; at = end + eol.size())
        lines.push_back(text.substr(at, end - at));
    if (at < text.size()) lines.push_back(text.substr(at));
    return lines;
}

// Text columns first..first+79 of a line of plain characters and its line
// end, as screen_row_text gives them (the eoln symbol in code page 437).
std::string visible(const std::string& line, int first) {
    std::string shown = line + '\x01';
    shown = first - 1 < static_cast<int>(shown.size()) ? shown.substr(first - 1, 80) : "";
    while (!shown.empty() && shown.back() == ' ') shown.pop_back();
    const size_t eoln = shown.find('\x01');
    if (eoln != std::string::npos) shown.replace(eoln, 1, "«");
    return shown;
}

class LongLineViewTest : public EditorScreenTest {
   protected:
    void SetUp() override {
        EditorScreenTest::SetUp();
        memory_set_limit(64 * 1024 / 16);  // TOQ_MEMORY=64
        start();
    }
    void TearDown() override {
        EditorScreenTest::TearDown();
        memory_set_limit(0);
    }
};

struct Case {
    const char* name;
    int long_lines;  // between "start" and "end"
    std::vector<uint16_t> keys;
};

// Each case once with LF and once with CR LF line ends.
TEST_F(LongLineViewTest, RowsShowTheTextAfterMovesAndEditsAtTheFarEnd) {
    ASSERT_EQ(setup().eoln_symbol, 0xAE);  // "«"
    const std::vector<Case> cases = {
        {"End", 1, script_keys({KEY_DOWN, KEY_END})},
        {"End then Home", 1, script_keys({KEY_DOWN, KEY_END, KEY_HOME})},
        {"view right", 1, script_keys({KEY_DOWN, KEY_END, KEY_CTRL_HOME, KEY_CTRL_HOME})},
        {"view left", 1, script_keys({KEY_DOWN, KEY_END, KEY_CTRL_END, KEY_CTRL_END})},
        {"typing", 1, script_keys({KEY_DOWN, KEY_END}) + script_text("QQQ")},
        {"Del", 1, script_keys({KEY_DOWN, KEY_END, KEY_LEFT, KEY_LEFT, KEY_DEL})},
        {"End on the next line", 2, script_keys({KEY_DOWN, KEY_DOWN, KEY_END})},
        {"Down and Up", 2, script_keys({KEY_DOWN, KEY_END, KEY_DOWN, KEY_UP})},
        {"Up to the end of a long line", 2, script_keys({KEY_DOWN, KEY_DOWN, KEY_END, KEY_UP})},
    };
    for (const char* eol : {"\n", "\r\n"}) {
        const std::string long_line = repeated("word ", 5800);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (eol[0] == '\r' ? ", CR LF" : ", LF"));
            std::string file = std::string("start") + eol;
            for (int i = 0; i < c.long_lines; ++i) file += long_line + eol;
            file += std::string("end") + eol;
            write_file("long.txt", file);
            g_seen = Seen{};
            keyboard_set_script_hook(take_when_used_up);
            edit("long.txt", c.keys);
            ASSERT_EQ(g_seen.stage, 2);

            const std::vector<std::string> lines = split_lines(g_seen.text, eol);
            ASSERT_EQ(lines.size(), static_cast<size_t>(c.long_lines + 2));
            for (size_t i = 0; i < lines.size() + 1; ++i) {
                const std::string want =
                    i < lines.size() ? visible(lines[i], g_seen.first_col) : "";
                EXPECT_EQ(g_seen.rows[kFirstTextRow - 1 + i], want) << "text row " << i + 1;
            }
            // The column field, with no digit of a longer number left behind.
            const std::string& status = g_seen.rows[1];
            const size_t from = status.find("Col:") + 4, to = status.find("Overwrite");
            ASSERT_LT(from, to);
            std::string col = status.substr(from, to - from);
            col.erase(0, col.find_first_not_of(' '));
            col.erase(col.find_last_not_of(' ') + 1);
            EXPECT_EQ(col, std::to_string(g_seen.view_col));
            EXPECT_EQ(g_seen.cursor_row, kFirstTextRow - 1 + g_seen.view_row);
            EXPECT_EQ(g_seen.cursor_col, g_seen.view_col - g_seen.first_col + 1);
        }
    }
}

}  // namespace
