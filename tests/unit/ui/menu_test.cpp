// Pop-up and window menus, the error box, the numbered messages and the
// notice window, on the headless grid with scripted keys.
#include "ui/menu.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "app/reset.h"
#include "config/config_file.h"
#include "fake_help.h"
#include "platform/keyboard.h"
#include "platform/progress.h"
#include "platform/report.h"
#include "platform/screen.h"
#include "platform/terminal.h"
#include "screen_text.h"
#include "settings/setup_values.h"
#include "ui/keycodes.h"
#include "ui/keys.h"
#include "ui/video.h"
#include "ui/window.h"

namespace {

void keys(std::initializer_list<KeyCode> codes) {
    std::vector<uint16_t> words;
    for (KeyCode c : codes) words.push_back(key_word_of(c));
    keyboard_use_script(words);
}

std::string blanks(int n) {
    return std::string(n, ' ');
}

class MenuTest : public ::testing::Test {
   protected:
    void SetUp() override { main = reset_toolkit(); }
    void TearDown() override { reset_all_units(); }

    Window* main = nullptr;
};

TEST_F(MenuTest, PopupGeometryAndBars) {
    setup().cursor_type = 1;
    keys({KEY_ESC});
    Window* w = nullptr;
    EXPECT_EQ(popup_menu(5, 0, "Goto", "", "Top,Bottom,Line #,", 'T', 'G', &w), 0);
    // Esc leaves the window open for the caller.
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(window_pool().top_window, w);
    const std::vector<std::string> want = {
        "╔═╡ Goto ╞═╗", "║ Top      ║", "║ Bottom   ║", "║ Line #   ║", "╚═╡ <Esc> ╞╝",
    };
    for (int i = 0; i < 5; ++i) EXPECT_EQ(screen_row_text(5 + i), blanks(59) + want[i]);
    EXPECT_EQ(screen_row_attrs(6), "1F*59 70*1 17*10 70*1 1F*9");  // selected: Field
    EXPECT_EQ(screen_row_attrs(7), "1F*59 70*1 71*10 70*1 1F*9");
    EXPECT_EQ(screen_state().shape, CursorShape::block);  // the "cursor type" again
    close_windows_to(w);
    EXPECT_EQ(screen_row_text(6), "");
}

TEST_F(MenuTest, PopupWithQuestion) {
    keys({'n'});
    Window* w = nullptr;
    EXPECT_EQ(popup_menu(3, 10, "Quit", "Save changes?", "Yes,No,Help", 'Y', 'Q', &w), 2);
    EXPECT_EQ(screen_row_text(4), blanks(9) + "║ Save changes? ║");
    EXPECT_EQ(screen_row_attrs(4), "1F*9 70*1 71*1 7F*13 71*1 70*1 1F*54");
    EXPECT_EQ(screen_row_text(5), blanks(9) + "║" + blanks(15) + "║");
    EXPECT_EQ(screen_row_text(7), blanks(9) + "║ No            ║");
    EXPECT_EQ(screen_row_attrs(7), "1F*9 70*1 17*15 70*1 1F*54");  // the bar moved to "No"
    EXPECT_EQ(screen_row_text(9), blanks(9) + "╚═══╡ <Esc> ╞═══╝");
    close_windows_to(w);
}

TEST_F(MenuTest, PopupChoices) {
    struct Case {
        const char* items;
        char default_key;
        std::initializer_list<KeyCode> script;
        int result;
    };
    const Case cases[] = {
        {"Top,Bottom,Line #,", 'T', {'L'}, 3},
        {"Top,Bottom,Line #,", 'T', {'b'}, 2},
        {"Top,Bottom,Line #,", 'T', {KEY_ALT_L}, 3},
        {"Top,Bottom,Line #,", 'T', {KEY_ENTER}, 1},
        {"Top,Bottom,Line #,", 'b', {KEY_ENTER}, 2},  // the default key's item
        {"Top,Bottom,Line #,", 'Q', {KEY_ENTER}, 1},  // no such key: the first
        {"Top,Bottom,Line #,", 'T', {KEY_UP, KEY_ENTER}, 3},
        {"Top,Bottom,Line #,", 'T', {KEY_END, KEY_DOWN, KEY_ENTER}, 1},
        {"Top,Bottom,Line #,", 'T', {' ', ' ', KEY_ENTER}, 3},
        {"Top,Bottom,Line #,", 'T', {'5', KEY_NONE, 'x', KEY_ENTER}, 1},
        {"Top,Bottom,Line #,", 'T', {KEY_ESC}, 0},
        {"Copy,,Move,Zap", 'C', {KEY_DOWN, KEY_ENTER}, 3},  // the separator is skipped
        {"Copy,,Move,Zap", 'C', {KEY_DOWN, KEY_UP, KEY_ENTER}, 1},
        {"Copy,,Move,Zap", 'C', {KEY_UP, KEY_ENTER}, 4},
        {"Copy,,Move,Zap", 'Z', {KEY_HOME, KEY_ENTER}, 1},
        {"Copy,,Move,Zap", 'C', {' ', KEY_ENTER}, 3},  // blank moves, never chooses
    };
    for (const Case& c : cases) {
        reset_keys();
        keys(c.script);
        Window* w = nullptr;
        EXPECT_EQ(popup_menu(5, 0, "Menu", "", c.items, c.default_key, 'X', &w), c.result)
            << c.items << " " << c.default_key;
        EXPECT_EQ(keyboard_script_left(), 0);
        close_windows_to(w);
        EXPECT_EQ(window_pool().top_window, main);
    }
}

TEST_F(MenuTest, PopupHelpToggles) {
    const FakeHelp& help = use_fake_help(12);
    // "h" opens, Alt-H closes, Enter on "Help" opens and closes again.
    keys({'h', KEY_ALT_H, KEY_END, KEY_ENTER, KEY_ENTER, KEY_ESC});
    Window* w = nullptr;
    EXPECT_EQ(popup_menu(5, 0, "Quit", "", "Yes,No,Help", 'Y', 'Q', &w), 0);
    EXPECT_EQ(help.calls, 2);
    EXPECT_EQ(window_pool().top_window, w);
    // Below the menu's items, right-aligned on its inner width.
    EXPECT_EQ(help.top, 5 + 3 + 2);
    EXPECT_EQ(help.right, w->left + w->inner_cols - 3);
    EXPECT_EQ(help.subject, 'Q');
    EXPECT_EQ(help.title, "Quit");
    close_windows_to(w);

    // Chosen with help still open: the caller closes both.
    keys({'h', 'y'});
    EXPECT_EQ(popup_menu(5, 0, "Quit", "", "Yes,No,Help", 'Y', 'Q', &w), 1);
    ASSERT_NE(window_pool().top_window, w);
    EXPECT_EQ(window_pool().top_window->older, w);
    close_windows_to(w);
    EXPECT_EQ(window_pool().top_window, main);
}

TEST_F(MenuTest, HelpWithoutAHelpFileShowsMessageSix) {
    // The viewer finds no TOQ.HLP; the error box takes the "y", so Esc ends
    // the menu.
    const std::string old = std::getenv("TOQ") ? std::getenv("TOQ") : "";
    setenv("TOQ", "/nonexistent-toq-dir", 1);
    compute_program_dir();
    install_report_windows();
    keys({'h', 'y', KEY_ESC});
    Window* w = nullptr;
    EXPECT_EQ(popup_menu(5, 0, "Quit", "", "Yes,No,Help", 'Y', 'Q', &w), 0);
    EXPECT_EQ(keyboard_bells(), 1);
    EXPECT_EQ(window_pool().top_window, w);
    close_windows_to(w);
    if (old.empty()) {
        unsetenv("TOQ");
    } else {
        setenv("TOQ", old.c_str(), 1);
    }
    compute_program_dir();
}

constexpr const char* kMainItems =
    "1. Edit a file,2. Print a file,3. TOQ setup menu,4. TOQ Ordering Info,5. Help,6. Exit TOQ";

TEST_F(MenuTest, WindowMenuBarsAndHelpShift) {
    keys({KEY_DOWN, KEY_ENTER});
    EXPECT_EQ(window_menu(main, 12, 30, "MAIN MENU", kMainItems, '1', '5', '1'), 2);
    EXPECT_EQ(screen_row_text(12), blanks(30) + "1. Edit a file");
    EXPECT_EQ(screen_row_text(13), "");
    EXPECT_EQ(screen_row_text(18), blanks(30) + "4. TOQ Ordering Info");
    // Bars are the widest label + 2 cells; the chosen one in Field.
    EXPECT_EQ(screen_row_attrs(14), "1F*29 71*22 1F*29");

    const FakeHelp& help = use_fake_help(12);
    keys({'5', '2'});
    EXPECT_EQ(window_menu(main, 12, 30, "MAIN MENU", kMainItems, '1', '5', '1'), 2);
    EXPECT_EQ(help.calls, 1);
    EXPECT_EQ(help.top, 12);
    EXPECT_EQ(help.right, 80);
    EXPECT_EQ(help.subject, '1');
    EXPECT_EQ(help.title, "MAIN MENU");
    // Help was open: the bars stood 18 columns to the left, the old place was
    // blanked, and the help window is closed on the way out.
    EXPECT_EQ(window_pool().top_window, main);
    EXPECT_EQ(screen_row_text(14), blanks(12) + "2. Print a file");
    EXPECT_EQ(screen_row_attrs(14), "1F*11 71*22 1F*47");

    // Enter on the help key's item and "h" toggle too; closing moves back.
    keys({KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_ENTER, 'h', KEY_ESC});
    EXPECT_EQ(window_menu(main, 12, 30, "MAIN MENU", kMainItems, '1', '5', '1'), 0);
    EXPECT_EQ(help.calls, 2);
    EXPECT_EQ(screen_row_text(20), blanks(30) + "5. Help");
    EXPECT_EQ(screen_row_text(14), blanks(30) + "2. Print a file");
}

TEST_F(MenuTest, ErrorBoxGeometry) {
    const std::string text = "a message of thirty characters";
    ASSERT_EQ(text.size(), 30u);
    struct Case {
        int rows, top;
    };
    for (const Case c : {Case{25, 11}, Case{43, 20}}) {
        screen_reset_marked(c.rows);
        reset_windows();
        Window* w = open_error_box(text.c_str());
        ASSERT_NE(w, nullptr);
        const std::string marks = "░░░░░░░░░░░░░░░░░░░░░░";  // columns 1 to 22
        EXPECT_EQ(screen_row_text(c.top),
                  marks + "╔════════════╡ ERROR ╞═══════════╗" + marks + "░░");
        EXPECT_EQ(screen_row_text(c.top + 1), marks + "║ " + text + " ║" + marks + "░░");
        EXPECT_EQ(screen_row_text(c.top + 2),
                  marks + "╚═══════════╡ <space> ╞══════════╝" + marks + "░░");
        EXPECT_EQ(screen_row_text(c.top - 1), marks + marks + marks + "░░░░░░░░░░░░░░");
        // Border black on red, the message in the class's Normal.
        EXPECT_EQ(screen_row_attrs(c.top), "07*22 40*34 07*24");
        EXPECT_EQ(screen_row_attrs(c.top + 1), "07*22 40*1 4F*32 40*1 07*24");
        EXPECT_EQ(screen_state().shape, CursorShape::hidden);
        close_window(w);
        EXPECT_EQ(screen_row_text(c.top + 1), marks + marks + marks + "░░░░░░░░░░░░░░");
    }
}

TEST_F(MenuTest, ErrorBoxBeepsWaitsAndCloses) {
    setup().cursor_type = 0;
    keys({'q', 'z'});
    error_box("Disk is full");
    EXPECT_EQ(keyboard_bells(), 1);
    EXPECT_EQ(keyboard_script_left(), 1);  // one key taken
    EXPECT_EQ(window_pool().top_window, main);
    EXPECT_EQ(screen_row_text(11), "");
    EXPECT_EQ(screen_state().shape, CursorShape::underline);

    // A message too long for the screen keeps its box on it.
    const std::string long_text(100, 'x');
    Window* w = open_error_box(long_text.c_str());
    EXPECT_EQ(w->left, 1);
    EXPECT_EQ(w->right, 79);
    EXPECT_EQ(screen_row_text(12), "║ " + std::string(kErrorTextMax, 'x') + " ║");
    close_window(w);
}

TEST_F(MenuTest, ReportShowsNumberedMessagesOnlyWhenTrue) {
    install_report_windows();
    keys({' ', ' '});
    EXPECT_FALSE(report(false, kMsgNoUserPrograms));
    EXPECT_EQ(keyboard_bells(), 0);
    EXPECT_TRUE(report(true, kMsgNoUserPrograms));
    EXPECT_EQ(keyboard_bells(), 1);
    EXPECT_EQ(keyboard_script_left(), 1);
}

TEST_F(MenuTest, LowerLayersReachTheRealWindows) {
    setup().cursor_type = 0;
    install_report_windows();
    keys({' '});
    report_message(kMsgOutOfSwap);
    EXPECT_EQ(keyboard_bells(), 1);
    EXPECT_TRUE(report_state().errors.empty());

    for (const int rows : {25, 43}) {
        screen_reset_marked(rows);
        reset_windows();
        main = open_window(false, 0, 0, rows + 2, 82, "", "", kClassMainEdit);
        const int top = rows / 2 - 1;
        notice_open("Swapping");
        EXPECT_EQ(screen_row_text(top), blanks(34) + "╔══════════╗");
        EXPECT_EQ(screen_row_text(top + 1), blanks(34) + "║ Swapping ║");
        EXPECT_EQ(screen_row_attrs(top + 1), "1F*34 21*1 2E*10 21*1 1F*34");
        EXPECT_EQ(screen_state().shape, CursorShape::hidden);
        notice_close();
        EXPECT_EQ(screen_row_text(top + 1), "");
        EXPECT_EQ(window_pool().top_window, main);
        EXPECT_EQ(screen_state().shape, CursorShape::underline);
    }
    EXPECT_TRUE(report_state().notices.empty());
}

// A lower layer's box can come up while a row is being drawn from the screen
// cursor on (a paging step in the middle of a painted line); the drawing goes
// on where it was.
TEST_F(MenuTest, BoxesOfLowerLayersLeaveTheScreenCursorWhereItWas) {
    install_report_windows();
    const struct {
        const char* name;
        void (*interrupt)();
    } cases[] = {
        {"notice",
         [] {
             notice_open("Swapping");
             notice_close();
         }},
        {"nested notices",
         [] {
             notice_open("Swapping");
             move_cursor(1, 1);
             notice_open("Swapping");
             notice_close();
             notice_close();
         }},
        {"error box", [] { report_error("error reading swap file"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        screen_reset_marked();
        reset_windows();
        main = open_window(false, 0, 0, 27, 82, "", "", kClassMainEdit);
        keys({' '});
        move_cursor(12, 30);
        put_char(main, 'a');
        c.interrupt();
        put_char(main, 'b');
        EXPECT_EQ(screen_row_text(12).substr(29), "ab");
        int row = 0, col = 0;
        read_cursor(&row, &col);
        EXPECT_EQ(row, 12);
        EXPECT_EQ(col, 32);
    }
}

}  // namespace

namespace {
int64_t g_clock_ms = 0;
int64_t test_clock() {
    return g_clock_ms;
}

// A notice opened by a lower layer reaches the terminal only once its work
// has lasted kNoticeDelayMs, at the check between two pieces of that work;
// work that ends sooner never shows it.
TEST_F(MenuTest, NoticeReachesTheTerminalOnceItsWorkLasts) {
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    ASSERT_TRUE(term_begin_fds(slave, slave));
    progress_state().clock_ms = test_clock;
    install_report_windows();
    auto sent = [] { return screen_state().bytes_written; };

    g_clock_ms = 1000;
    notice_open("Swapping");
    const uint64_t before = sent();
    g_clock_ms += kNoticeDelayMs - 1;
    notice_progress();
    EXPECT_EQ(sent(), before);
    notice_open("Swapping");  // a second one inside keeps the first one's wait
    g_clock_ms += 1;
    notice_progress();
    EXPECT_GT(sent(), before);
    EXPECT_EQ(progress_state().sent, 1);
    notice_progress();  // sent once
    EXPECT_EQ(progress_state().sent, 1);
    notice_close();
    notice_close();

    notice_open("Swapping");  // over before the wait runs out: never sent
    notice_close();
    notice_settled();
    g_clock_ms += 10 * kNoticeDelayMs;
    notice_progress();
    EXPECT_EQ(progress_state().sent, 1);

    std::string out;
    char buf[8192];
    struct pollfd p = {master, POLLIN, 0};
    while (out.find("Swapping") == std::string::npos && poll(&p, 1, 1000) > 0) {
        const ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    term_end();
    close(master);
    close(slave);
    EXPECT_NE(out.find("Swapping"), std::string::npos);
}
}  // namespace
