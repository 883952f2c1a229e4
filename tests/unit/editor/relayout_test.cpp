// The screen following the terminal on the headless grid: every window and
// box laid out at every size, the new size taken only at the safe points, and
// a re-layout that changes nothing of the text and leaves no stray cell.
#include "editor/relayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/startup.h"
#include "editor/editor.h"
#include "editor/other_file.h"
#include "fake_help.h"
#include "key_script.h"
#include "platform/keyboard.h"
#include "platform/report.h"
#include "platform/screen.h"
#include "screen_text.h"
#include "settings/setup_values.h"
#include "several_files.h"
#include "store/check.h"
#include "store/store.h"
#include "ui/chooser.h"
#include "ui/help.h"
#include "ui/help_source.h"
#include "ui/keycodes.h"
#include "ui/menu.h"
#include "ui/video.h"
#include "ui/window.h"

namespace {

struct Size {
    int rows, cols;
};
constexpr Size kSizes[] = {{24, 80}, {25, 80}, {43, 80}, {30, 100}, {40, 120}, {60, 200}};

std::string name_of(Size z) {
    return std::to_string(z.cols) + "x" + std::to_string(z.rows);
}

std::vector<uint16_t> repeated(KeyCode k, int n) {
    return std::vector<uint16_t>(static_cast<size_t>(n), key_word_of(k));
}

Window* slot_window(int k) {
    View probe;
    probe.window = store_state().slots[k].window;
    return view_window(probe);
}

// The window on top when the script was next read.
Window g_top;
void take_top() {
    g_top = *window_pool().top_window;
}

// Everything a screen shows: each row's text and attributes.
std::vector<std::string> whole_screen() {
    std::vector<std::string> rows = screen_rows_text();
    for (int r = 1; r <= screen_rows(); ++r) rows.push_back(screen_row_attrs(r));
    return rows;
}

class RelayoutTest : public SeveralFilesTest {
   protected:
    void SetUp() override {
        SeveralFilesTest::SetUp();
        write_file("a.txt", lines_of("a", 100));
        write_file("b.txt", lines_of("b", 100));
    }
    // Start-up on a terminal of that size, as the program does it.
    void start_at(Size z) {
        reset_units();
        screen_reset_marked(z.rows, z.cols);
        start();
        setup().file_name_keep = 0;
        set_report_hooks(ReportHooks{});  // messages recorded, no box to answer
    }
    // Text rows from..to of the window show prefix + first, first + 1, ...
    void expect_text(int from, int to, const std::string& prefix, int first) {
        for (int r = from; r <= to; ++r) {
            const std::string line = prefix + std::to_string(first + r - from) + "\u00ab";
            EXPECT_EQ(screen_row_text(r), line) << "row " << r;
        }
    }
};

TEST_F(RelayoutTest, EveryWindowTakesTheTerminalsSize) {
    std::string figures;
    for (const Size z : kSizes) {
        SCOPED_TRACE(name_of(z));
        const int R = z.rows, C = z.cols;
        start_at(z);
        setup().split_row = 22;  // stored on a taller screen than the shortest
        const Window* frame = editor().frame;
        EXPECT_EQ(frame->top, 0);
        EXPECT_EQ(frame->left, 0);
        EXPECT_EQ(frame->inner_rows, R);
        EXPECT_EQ(frame->inner_cols, C);

        open_first("a.txt");
        const Window* w = view_window(editor().view);
        EXPECT_EQ(w->top, 3);
        EXPECT_EQ(w->inner_rows, R - 3);
        EXPECT_EQ(w->inner_cols, C);
        expect_text(4, R, "a", 1);
        EXPECT_EQ(editor().view.last_col, C);
        // The command and status lines in the Parts' 80 columns, the rest blank;
        // the Size and Free figures the same on every terminal.
        EXPECT_EQ(screen_row_text(1).substr(0, 9), "TOQ: Help");
        EXPECT_LE(screen_row_text(1).size(), 80u);
        EXPECT_LE(screen_row_text(2).size(), 80u);
        if (figures.empty()) figures = cells(2, 57, 24);
        EXPECT_EQ(cells(2, 57, 24), figures);

        // The panes share the divider clamped to R - 3; the setting stays.
        run(open_other("b.txt"));
        const int d = std::min(22, R - 3);
        const Window* upper = slot_window(0);
        const Window* lower = slot_window(1);
        ASSERT_TRUE(upper && lower);
        EXPECT_EQ(upper->top, 3);
        EXPECT_EQ(upper->bottom, d);
        EXPECT_EQ(lower->top, d);
        EXPECT_EQ(lower->inner_rows, R - d);
        expect_text(d + 1, R, "b", 1);
        EXPECT_EQ(setup().split_row, 22);

        // Resize Windows moves the divider from row 6 to row R - 3.
        run(script_keys({KEY_ALT_O, 'R'}) + repeated(KEY_DOWN, 200) + script_keys({KEY_ESC}));
        EXPECT_EQ(setup().split_row, R - 3);
        run(script_keys({KEY_ALT_O, 'R'}) + repeated(KEY_UP, 200) + script_keys({KEY_ESC}));
        EXPECT_EQ(setup().split_row, 6);
    }
}

TEST_F(RelayoutTest, BoxesStandWhereThePartsPlaceThem) {
    // A page as tall as the help build lets through.
    std::string source = "== z 1\n";
    for (int i = 1; i <= kHelpFitHeight; ++i) source += "line " + std::to_string(i) + "\n";
    const HelpBuild help = build_help_file(source);
    ASSERT_EQ(help.error, "");
    write_file("TOQ.HLP", std::string(help.bytes.begin(), help.bytes.end()));

    for (const Size z : kSizes) {
        SCOPED_TRACE(name_of(z));
        const int R = z.rows;
        start_at(z);
        // From the rows the real R, from the columns the PC's 80.
        Window* w = open_error_box("a message");
        EXPECT_EQ(w->top, R / 2 - 1);
        EXPECT_EQ(w->left, 40 - 13 / 2);
        close_window(w);
        w = open_loading_notice();
        EXPECT_EQ(w->top, 15);
        EXPECT_EQ(w->left, 33);
        close_window(w);
        install_report_windows();
        notice_open("Swapping");
        EXPECT_EQ(window_pool().top_window->top, R / 2 - 1);
        EXPECT_EQ(window_pool().top_window->left, 35);
        notice_close();
        set_report_hooks(ReportHooks{});

        // The information page is R rows high, the chooser ends above row R.
        keyboard_set_script_hook(take_top);
        keyboard_use_script(script_keys({KEY_ESC}));
        show_info_page();
        EXPECT_EQ(g_top.top, 1);
        EXPECT_EQ(g_top.bottom, R);
        char dir[kPathMax] = {}, name[kNameMax] = {};
        keyboard_use_script(script_keys({KEY_ESC}));
        EXPECT_EQ(choose_file(11, 9, "Edit ASCII File", dir, name, false), nullptr);
        EXPECT_EQ(g_top.bottom, R - 2);

        // A tall help page is raised to stay on the screen.
        w = show_help_page(5, 75, 1, 'z', "tall", "");
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->top, kHelpFitHeight >= R - 5 ? R - kHelpFitHeight - 1 : 5);
        EXPECT_LE(w->bottom, R);
        close_window(w);

        // The whole screen saved and a dialog over it fit the save stack.
        save_screen(editor().frame);
        close_window(open_error_box("over the saved screen"));
        restore_screen(editor().frame);
        EXPECT_EQ(video_state().refused_pushes, 0);
        EXPECT_EQ(video_state().save_pos, 0u);
    }
}

// What a run through the editing loop left: the screen at the last key wait,
// the text and the cursor.
struct Story {
    int stage = 0;
    std::vector<std::string> screen;
    int line = 0, col = 0, row = 0, first_col = 0, last_col = 0;
    std::string text;
    // Before the screen was taken: the screen's rows at each key read of a
    // dialog, and each new row count the editing loop's reads saw.
    std::vector<int> dialog_rows, loop_rows;
};
Story g_story;
void take_story_screen() {
    const View& v = editor().view;
    g_story.screen = whole_screen();
    g_story.line = cur_pos(kCurrent).line;
    g_story.col = v.col;
    g_story.row = v.row;
    g_story.first_col = v.first_col;
    g_story.last_col = v.last_col;
}
void take_story() {
    const VideoState& vs = video_state();
    std::vector<int>& seen = vs.push_depth > 0 ? g_story.dialog_rows : g_story.loop_rows;
    const bool loop_again = vs.push_depth == 0 && !seen.empty() && seen.back() == vs.screen_rows;
    if (g_story.stage == 0 && !loop_again) seen.push_back(vs.screen_rows);
    take_screen_then_text(g_story.stage, take_story_screen, g_story.text,
                          {KEY_ALT_Q, 'A', KEY_ALT_Q, 'A'});
}

// A typed insert, a pending deletion, marker tags and two panes go through
// five sizes; the text is as typed and the screen as if no resize had come.
TEST_F(RelayoutTest, AReLayoutChangesNothingButTheLayout) {
    const std::vector<Size> story = {{40, 120}, {24, 80}, {60, 200}, {25, 80}};
    auto keys = [&](bool resized) {
        auto resize = [&](size_t i) {
            return resized ? script_resize(story[i].rows, story[i].cols) : std::vector<uint16_t>{};
        };
        return script_keys({KEY_ALT_O, 'O'}) + chosen("b.txt") +
               script_keys({KEY_INS, KEY_DOWN, KEY_DOWN, KEY_RIGHT, 'x', 'y', 'z'}) + resize(0) +
               script_keys({KEY_KP_MINUS, KEY_KP_MINUS}) + resize(1) +
               script_keys({KEY_DOWN, KEY_ALT_P, '1'}) + resize(2) + script_keys({'Q'}) + resize(3);
    };
    Story runs[2];
    for (int resized = 0; resized < 2; ++resized) {
        start_at(Size{25, 80});
        g_story = Story{};
        keyboard_set_script_hook(take_story);
        edit("a.txt", keys(resized == 1));
        runs[resized] = g_story;
    }
    EXPECT_EQ(runs[1].loop_rows, (std::vector<int>{25, 40, 24, 60, 25}));
    EXPECT_EQ(runs[1].text, runs[0].text);
    EXPECT_EQ(runs[1].text.substr(0, 21), "b1\r\nb2\r\nbxyzb4\r\nbQ5\r\n");
    EXPECT_EQ(runs[1].line, runs[0].line);
    EXPECT_EQ(runs[1].col, runs[0].col);
    EXPECT_EQ(runs[1].screen, runs[0].screen);
}

// The cursor row no longer fits a shorter window: the cursor goes to its last
// row, WindowTop with it. The view keeps its first column and shows as many
// columns as the screen has.
TEST_F(RelayoutTest, TheCursorStaysOnScreenAndTheFirstColumnStays) {
    std::string text;
    for (int i = 0; i < 60; ++i) text += std::string(140, 'x') + std::to_string(i) + "\r\n";
    write_file("long.txt", text);
    start_at(Size{43, 80});
    g_story = Story{};
    keyboard_set_script_hook(take_story);
    edit("long.txt", repeated(KEY_DOWN, 30) + repeated(KEY_RIGHT, 85) + script_resize(24, 200));
    EXPECT_EQ(g_story.line, 30);
    EXPECT_EQ(g_story.col, 86);
    EXPECT_EQ(g_story.row, 21);
    EXPECT_EQ(g_story.first_col, 9);
    EXPECT_EQ(g_story.last_col, 208);
    ASSERT_EQ(g_story.screen.size(), 48u);
    EXPECT_EQ(g_story.screen[3], std::string(132, 'x') + "10\u00ab");  // WindowTop: line 10
    EXPECT_EQ(g_story.screen[23], std::string(132, 'x') + "30\u00ab");
}

// A dialog open across a shrink and a growth keeps its screen; after it one
// re-layout takes the last size, and the screen is what a start at that
// size shows, every cell painted.
TEST_F(RelayoutTest, ADialogKeepsItsScreenAndLeavesNoStrayCell) {
    std::vector<std::string> fresh;
    start_at(Size{40, 120});
    g_story = Story{};
    keyboard_set_script_hook(take_story);
    edit("a.txt", {});
    fresh = g_story.screen;

    start_at(Size{25, 80});
    g_story = Story{};
    keyboard_set_script_hook(take_story);
    edit("a.txt", script_keys({KEY_ALT_G}) + script_resize(24, 80) + script_resize(40, 120) +
                      script_keys({KEY_ESC}));
    EXPECT_EQ(g_story.dialog_rows, (std::vector<int>{25, 25, 25}));
    EXPECT_EQ(g_story.loop_rows, (std::vector<int>{25, 40}));
    EXPECT_EQ(g_story.screen, fresh);
}

// The main menu's key read is a safe point too: the banner and the menu come
// back on the new screen with the bar where it stood.
std::vector<std::string> g_menu_screen;
void take_menu_when_used_up() {
    if (keyboard_script_left() != 0 || !g_menu_screen.empty()) return;
    g_menu_screen = whole_screen();
    keyboard_use_script(script_keys({KEY_ESC}));
}

TEST_F(RelayoutTest, TheMainMenuFollowsTheTerminal) {
    std::vector<std::string> screens[2];
    for (int resized = 0; resized < 2; ++resized) {
        start_at(resized ? Size{25, 80} : Size{40, 120});
        g_menu_screen.clear();
        keyboard_set_script_hook(take_menu_when_used_up);
        run_main_menu({}, script_keys({KEY_DOWN, KEY_DOWN}) +
                              (resized ? script_resize(40, 120) : std::vector<uint16_t>{}));
        screens[resized] = g_menu_screen;
    }
    ASSERT_EQ(screens[1].size(), 80u);
    EXPECT_NE(screens[1][15].find("3. TOQ setup menu"), std::string::npos);
    EXPECT_EQ(screens[1], screens[0]);
}

// At every key read of a dialog: its window lies on the screen, with its
// title and prompt drawn whole on its edges.
struct Dialogs {
    std::set<std::string> seen;
    std::vector<std::string> broken;
};
Dialogs g_dialogs;

bool edge_shows(int row, const char* text) {
    if (!text[0] || std::strchr(text, '@')) return true;  // none, or with markup
    return screen_row_text(row).find(std::string("\u2561 ") + text + " \u255e") !=
           std::string::npos;
}

void check_dialog() {
    EditorScreenTest::check_live_store("at a key wait", true);
    const VideoState& vs = video_state();
    const Window* w = window_pool().top_window;
    if (vs.push_depth == 0 || !w) return;
    const std::string name = w->title[0] ? w->title : std::string("<") + w->prompt + ">";
    g_dialogs.seen.insert(name);
    std::string why;
    if (w->top < 1 || w->left < 1 || w->bottom > vs.screen_rows || w->right > vs.screen_cols) {
        why = "rows " + std::to_string(w->top) + ".." + std::to_string(w->bottom) + ", columns " +
              std::to_string(w->left) + ".." + std::to_string(w->right);
    } else if (!edge_shows(w->top, w->title)) {
        why = "title cut";
    } else if (!edge_shows(w->bottom, w->prompt)) {
        why = "prompt cut";
    }
    if (!why.empty()) g_dialogs.broken.push_back(name + ": " + why);
}

TEST_F(RelayoutTest, EveryDialogIsWholeOn80x24) {
    g_dialogs = Dialogs{};
    std::filesystem::copy_file(built_help_file(), dir_ + kHelpFileName);
    const std::vector<std::vector<uint16_t>> in_editor = {
        script_keys({KEY_ALT_G, 'L', KEY_ESC}),
        script_keys({KEY_ALT_L, 'a', KEY_ENTER, KEY_ESC}),
        script_keys({KEY_ALT_R, 'a', KEY_ENTER, 'b', KEY_ENTER, KEY_ESC}),
        script_keys({KEY_ALT_C, 'H', KEY_ESC, KEY_ESC}),
        script_keys({KEY_ALT_W, 'T', 'B', KEY_ESC}),
        script_keys({KEY_ALT_A, KEY_ESC}),
        script_keys({KEY_ALT_B, KEY_ESC}),
        script_keys({KEY_ALT_O, 'H', KEY_ESC, 'O', KEY_ESC, KEY_ESC}),
        open_other("b.txt") + script_keys({KEY_ALT_O, 'R', KEY_ESC, KEY_ALT_B, KEY_ESC}),
        script_keys({KEY_ALT_P, KEY_ESC}),
        script_keys({KEY_ALT_Q, 'H', KEY_ESC, KEY_ESC}),
        script_keys({KEY_ALT_F, 'I', KEY_ESC, KEY_ALT_F, 'P', KEY_ESC}),
        script_keys({KEY_ALT_H, KEY_ENTER, KEY_ESC, KEY_ESC}),
        script_keys({KEY_ALT_Y, KEY_ESC}),
        script_keys({KEY_ALT_X, ' '}),
        script_keys({KEY_ALT_S, 'H', KEY_ESC, KEY_DOWN, KEY_DOWN, KEY_ENTER, KEY_ESC}) +
            repeated(KEY_DOWN, 2) +
            script_keys({KEY_ENTER, KEY_UP, KEY_ENTER, KEY_ENTER, KEY_ESC, KEY_ESC, KEY_DOWN,
                         KEY_ENTER, KEY_ESC}) +
            repeated(KEY_DOWN, 7) + script_keys({KEY_ENTER, KEY_ESC, KEY_DOWN, KEY_DOWN}) +
            script_keys({KEY_ENTER, KEY_ESC}) + repeated(KEY_DOWN, 7) +
            script_keys({KEY_ENTER, KEY_ESC}) + repeated(KEY_DOWN, 8) +
            script_keys({KEY_ENTER, KEY_ESC, KEY_DOWN, KEY_ENTER, KEY_ESC, KEY_ESC}),
    };
    for (const std::vector<uint16_t>& keys : in_editor) {
        start_at(Size{24, 80});
        install_report_windows();
        keyboard_set_script_hook(check_dialog);
        edit("a.txt", keys + script_keys({KEY_ESC, KEY_ESC, KEY_ALT_Q, 'A', KEY_ALT_Q, 'A'}));
    }
    const std::vector<std::vector<uint16_t>> in_main_menu = {
        script_keys({'1', KEY_ESC}),
        script_keys({'2', 'a', '.', 't', 'x', 't', KEY_ENTER, KEY_ESC}),
        script_keys({'4', KEY_ESC}),
        script_keys({'5', KEY_ESC}),
    };
    for (const std::vector<uint16_t>& keys : in_main_menu) {
        start_at(Size{24, 80});
        install_report_windows();
        keyboard_set_script_hook(check_dialog);
        run_main_menu({}, keys + script_keys({KEY_ESC, KEY_ESC}));
    }
    EXPECT_EQ(g_dialogs.broken, std::vector<std::string>{});
    const std::set<std::string> all = {"APPEND FILE",
                                       "ASCII Table",
                                       "BRIDGE",
                                       "COPY",
                                       "EOLN SYMBOL",
                                       "ERROR",
                                       "Edit ASCII File",
                                       "FORMAT",
                                       "GOTO",
                                       "Goto Line",
                                       "Help: Copy Command",
                                       "Help: MAIN MENU",
                                       "Help: OTHER FILE",
                                       "Help: QUIT",
                                       "Help: Setup",
                                       "Help: cursor",
                                       "INDENT",
                                       "KEYBOARD MACROS",
                                       "LOCATE",
                                       "OPEN OTHER FILE",
                                       "OTHER FILE",
                                       "Options",
                                       "PARAGRAPH",
                                       "POINTER",
                                       "PRINTER RESET STRING",
                                       "PRINTER SETUP STRING",
                                       "PROGRAM SIZE",
                                       "Print File",
                                       "Print Parameters",
                                       "QUIT",
                                       "REPLACE",
                                       "Resize Windows",
                                       "SET COLORS",
                                       "SET UP",
                                       "SWAP PATH",
                                       "Set Tab Stops",
                                       "TOQ HELP",
                                       "USER PROGRAMS",
                                       "WRITE",
                                       "WRITE TO FILE"};
    EXPECT_EQ(g_dialogs.seen, all);
}

}  // namespace
