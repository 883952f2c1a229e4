// The Setup menu and its dialogs by scripted keys: the bar's moves, values
// edited and refused, what is applied on leaving, and each dialog's result in
// the settings block (and through it on the screen and in TOQ.CFG).
#include "config/setup_menu.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "config/colours.h"
#include "config/config_file.h"
#include "config/setup_dialogs.h"
#include "editor_screen.h"
#include "fake_help.h"
#include "key_script.h"
#include "platform/keyboard.h"
#include "platform/report.h"
#include "platform/screen.h"
#include "screen_text.h"
#include "settings/setup_values.h"
#include "ui/help.h"
#include "ui/keycodes.h"
#include "ui/video.h"
#include "ui/window.h"

namespace {

// What the screen showed when H asked for help and, without TOQ.HLP, the
// error box was to open: the one moment a test can look at the open menu.
std::vector<std::string> g_seen;
std::vector<std::vector<std::string>> g_every_seen;
std::string g_message;
uint8_t g_bar_attr = 0, g_label_attr = 0;
void snapshot_box(const char* text) {
    g_seen = screen_rows_text();
    g_every_seen.push_back(g_seen);
    g_message = text;
    g_bar_attr = screen_cell(6, 48)->attr;    // "right margin" at row 7, column 49
    g_label_attr = screen_cell(6, 18)->attr;  // "eoln symbol"
}

class SetupMenuTest : public EditorScreenTest {
   protected:
    void SetUp() override {
        EditorScreenTest::SetUp();
        start();
        g_seen.clear();
        g_every_seen.clear();
        ReportHooks hooks = report_state().hooks;
        hooks.error_box = snapshot_box;
        set_report_hooks(hooks);
    }
    // The keys to bring the bar from item 0 to item n.
    static std::vector<uint16_t> to_item(int n) {
        std::vector<uint16_t> keys;
        for (int i = 0; i < n; ++i) keys.push_back(key_word_of(KEY_DOWN));
        return keys;
    }
    // Runs the menu from the main menu's side (no view) with these keys, then Esc.
    int run(const std::vector<uint16_t>& keys) {
        keyboard_use_script(keys);
        return setup_menu(nullptr);
    }
    const std::vector<uint16_t> kEnter = script_keys({KEY_ENTER});
};

TEST_F(SetupMenuTest, ColumnMovesOfTheBar) {
    struct Case {
        int from;
        KeyCode key;
        int to;
    } cases[] = {
        {0, KEY_RIGHT, 17},                       // Help -> auto indent, the right column's topmost
        {0, KEY_LEFT, 17},   {20, KEY_RIGHT, 3},  // tab conversion -> locate key (both row 5)
        {24, KEY_LEFT, 8},                        // page height -> insert type (row 10)
        {26, KEY_LEFT, 9},                        // top margin (row 12) -> <del> key (row 11)
        {16, KEY_RIGHT, 31},  // snow removal (row 20) -> save setup values (row 20)
        {31, KEY_LEFT, 16},  {0, KEY_UP, 31},    {31, KEY_DOWN, 0},
        {12, KEY_HOME, 0},   {12, KEY_END, 31},  {12, 'x', 12},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(setup_item_after_key(c.from, c.key), c.to) << c.from << " key " << int(c.key);
    }
}

// One inner row of the Setup window: texts at window columns between the
// side frames.
std::string menu_row(std::initializer_list<std::pair<int, const char*>> parts) {
    std::string inner(60, ' ');
    for (const auto& [col, text] : parts) inner.replace(col - 1, std::strlen(text), text);
    return "\u2551" + inner + "\u2551";
}

TEST_F(SetupMenuTest, MenuShowsItemsValuesAndTheBar) {
    setup().right_margin = 72;
    run(to_item(19) + script_keys({'H'}));
    ASSERT_FALSE(g_seen.empty());
    EXPECT_EQ(g_message, "error opening TOQ.HLP file");
    auto row = [](int r) { return g_seen[r - 1].substr(14); };
    EXPECT_NE(row(3).find("\u2561 SET UP \u255e"), std::string::npos);
    EXPECT_EQ(row(4), menu_row({{4, "Help"}, {32, "Format"}}));
    EXPECT_EQ(row(5), menu_row({{2, "Miscellaneous"}, {34, "auto indent"}, {52, "on "}}));
    EXPECT_EQ(row(6),
              menu_row({{4, "cursor type"}, {22, "block    "}, {34, "word wrap"}, {52, "off"}}));
    EXPECT_NE(row(7).find("\u2551   eoln symbol       \u00ab"), std::string::npos);
    EXPECT_NE(row(7).find("right margin      72 "), std::string::npos);
    EXPECT_EQ(row(23), menu_row({{4, "snow removal"}, {22, "off"}, {34, "save setup values"}}));
    EXPECT_NE(row(24).find("\u2561 <Esc> to exit Setup \u255e"), std::string::npos);
    // The bar on "right margin" is the Menus class's Field: 1 on 7.
    EXPECT_EQ(g_bar_attr, 0x17);
    EXPECT_EQ(g_label_attr, 0x7F);  // the other labels in Highlight: 15 on 7
}

// The help pages of the built TOQ.HLP: subject "s" with the item's number,
// "S" page 2 for Help (by H and by Enter), which the file serves with its
// page 1; a key closes each.
TEST_F(SetupMenuTest, HelpPagesOfTheItems) {
    std::filesystem::copy_file(built_help_file(), dir_ + "TOQ.HLP");
    struct Case {
        std::vector<uint16_t> keys;
        char subject;
        int page;
    } cases[] = {
        {to_item(19) + script_keys({'h', ' '}), 's', 19},
        {to_item(31) + script_keys({KEY_ALT_H, ' '}), 's', 31},
        {script_keys({'H', ' '}), 'S', 1},
        {script_keys({KEY_ENTER, ' '}), 'S', 1},
    };
    for (const Case& c : cases) {
        reset_help();
        run(c.keys);
        EXPECT_EQ(help_state().pages_shown, 1);
        EXPECT_EQ(help_state().last_subject, c.subject);
        EXPECT_EQ(help_state().last_page, c.page);
        EXPECT_EQ(keyboard_script_left(), 0);
    }
    EXPECT_TRUE(g_seen.empty());                                 // no error box
    EXPECT_EQ(window_pool().top_window, window_pool().windows);  // all closed but the frame
}

TEST_F(SetupMenuTest, NumbersOutsideTheirRangeAreRefused) {
    const int bells = keyboard_bells();
    run(to_item(19) + kEnter + script_keys({KEY_CTRL_END, '5', KEY_ENTER, KEY_ESC}));
    EXPECT_EQ(setup().right_margin, 65);
    EXPECT_EQ(keyboard_bells(), bells + 1);
    run(to_item(19) + kEnter + script_keys({KEY_CTRL_END, '7', '0', KEY_ENTER}));
    EXPECT_EQ(setup().right_margin, 70);
    // An answer given up leaves no digits beside the value shown.
    run(to_item(19) + kEnter + script_keys({KEY_CTRL_END, '1', '2', '3', KEY_ESC, 'H'}));
    ASSERT_FALSE(g_seen.empty());
    EXPECT_NE(g_seen[6].find("right margin      70 "), std::string::npos) << g_seen[6];
}

// "ega 43 line" is only kept: shown, flipped and saved, the screen as it was.
TEST_F(SetupMenuTest, TheEgaSettingFlipsAndTheScreenStays) {
    run(to_item(15) + script_keys({KEY_ENTER, 'H'}));
    ASSERT_FALSE(g_seen.empty());
    EXPECT_EQ(g_seen.size(), 25u);
    EXPECT_NE(g_seen[21].find("ega 43 line       yes"), std::string::npos);
    EXPECT_EQ(setup().ega_43, 1);
    EXPECT_EQ(video_state().screen_rows, 25);
    EXPECT_EQ(window_pool().windows[0].inner_rows, 25);
}

// The terminal grows while Setup is open: the menu keeps its screen, and the
// editing loop's next key read lays the edit window out over the taller one.
// In split mode a single file still has the whole screen.
TEST_F(SetupMenuTest, AGrowthDuringSetupReachesTheEditorOnLeaving) {
    std::string text;
    for (int i = 1; i <= 60; ++i) text += "line " + std::to_string(i) + "\r\n";
    write_file("long.txt", text);
    edit("long.txt", script_keys({KEY_ALT_S}) + script_resize(43, 80) +
                         script_keys({'H', KEY_ESC, KEY_ALT_S, 'H', KEY_ESC, KEY_ALT_Q, 'A'}));
    ASSERT_EQ(g_every_seen.size(), 2u);
    EXPECT_EQ(g_every_seen[0].size(), 25u);
    const std::vector<std::string>& after = g_every_seen[1];
    ASSERT_EQ(after.size(), 43u);
    EXPECT_EQ(after[42].substr(0, 7), "line 40");  // text rows 4 to 43
    EXPECT_EQ(after[1].substr(0, 5), "Line:");     // the status line drawn again
}

TEST_F(SetupMenuTest, SavedValuesReloadByteForByte) {
    run(to_item(10) + kEnter + to_item(8) + kEnter + script_keys({KEY_END}) + kEnter);
    EXPECT_EQ(setup().make_bak, 0);
    EXPECT_EQ(setup().word_wrap, 1);
    const std::string saved = read_file("TOQ.CFG");
    ASSERT_EQ(saved.size(), 1654u);
    const SetupValues before = setup();
    EXPECT_EQ(std::memcmp(saved.data() + 2, &before, sizeof before), 0);
    reset_setup();
    read_setup_file();
    EXPECT_EQ(std::memcmp(&setup(), &before, sizeof before), 0);
}

TEST_F(SetupMenuTest, ColoursWrapMoveAndReachNewWindows) {
    const std::vector<uint16_t> colours = to_item(14) + kEnter;
    // Background of "Main edit" is 1: eight blanks go 2..7, 0 and back to 1.
    run(colours + script_keys({' ', ' ', ' ', ' ', ' ', ' ', ' '}));
    EXPECT_EQ(setup().colours[0][kBackground], 0);
    run(colours + script_keys({' '}));
    EXPECT_EQ(setup().colours[0][kBackground], 1);
    // Normal wraps at 15; Left from Background is Field; Up from the first
    // class is "Error", with Field still the attribute chosen.
    run(colours + script_keys({KEY_RIGHT, ' '}));
    EXPECT_EQ(setup().colours[0][kNormal], 0);
    run(colours + script_keys({KEY_LEFT, ' ', KEY_UP, ' '}));
    EXPECT_EQ(setup().colours[0][kField], 0);
    EXPECT_EQ(setup().colours[kClassError][kField], 0);
    EXPECT_EQ(setup().colours[kClassError][kBackground], 4);

    // "Menus" Highlight 15 -> 0: a window opened afterwards shows it.
    run(colours + script_keys({KEY_DOWN, KEY_RIGHT, KEY_RIGHT, ' '}));
    Window* w = open_window(true, 5, 5, 4, 10, "", "", kClassMenus);
    EXPECT_EQ(w->attr_highlight, 0x70);
    close_window(w);
    EXPECT_EQ(next_colour(kField, 7), 0);
    EXPECT_EQ(next_colour(kBorder, 200), 0);  // a damaged value starts again
}

TEST_F(SetupMenuTest, TabStopsFormatLine) {
    const std::vector<uint16_t> tabs = to_item(21) + kEnter;
    std::vector<uint16_t> clear_all(80, key_word_of(' '));
    std::vector<uint16_t> keep_8_16 =
        tabs + script_keys({KEY_HOME}) + clear_all + script_keys({KEY_HOME}) +
        std::vector<uint16_t>(7, key_word_of(KEY_RIGHT)) + script_keys({KEY_TAB}) +
        std::vector<uint16_t>(7, key_word_of(KEY_RIGHT)) + script_keys({'>', KEY_ENTER});
    run(keep_8_16);
    // The built-in stops past column 80 stay.
    const uint16_t want[4] = {8, 16, 81, 89};
    EXPECT_EQ(std::memcmp(setup().tab_stops, want, sizeof want), 0);

    // Esc leaves them as they were after changes on the line.
    run(tabs + script_keys({KEY_TAB, KEY_TAB, KEY_ESC}));
    EXPECT_EQ(std::memcmp(setup().tab_stops, want, sizeof want), 0);

    // 45 stops keep the 40 leftmost.
    run(tabs + std::vector<uint16_t>(45, key_word_of(KEY_TAB)) + script_keys({KEY_ENTER}));
    for (int i = 0; i < kTabStops; ++i) EXPECT_EQ(setup().tab_stops[i], i + 1);

    // Stops past column 80 are not on the line and stay as they were, after
    // those the line sets; 40 stops at most.
    uint16_t stops[kTabStops] = {8, 90, 97, 0};
    char line[kFormatColumns];
    tab_format_line(stops, line);
    line[8 - 1] = '.';
    line[20 - 1] = line[30 - 1] = '>';
    tab_stops_from_line(line, stops);
    const uint16_t kept[5] = {20, 30, 90, 97, 0};
    EXPECT_EQ(std::memcmp(stops, kept, sizeof kept), 0);
    std::memset(line, '>', sizeof line);
    tab_stops_from_line(line, stops);
    for (int i = 0; i < kTabStops; ++i) EXPECT_EQ(stops[i], i + 1);
}

TEST_F(SetupMenuTest, EolnSymbolSwapPathAndPrinterStrings) {
    const int bells = keyboard_bells();
    // 300 beeps and asks again; Esc then keeps 174.
    run(to_item(2) + kEnter + script_text("300") + script_keys({KEY_ENTER, KEY_ESC}));
    EXPECT_EQ(setup().eoln_symbol, 174);
    EXPECT_EQ(keyboard_bells(), bells + 1);
    run(to_item(2) + kEnter + script_keys({KEY_CTRL_END}) + script_text("0") + kEnter +
        script_keys({'H'}));
    EXPECT_EQ(setup().eoln_symbol, 0);
    ASSERT_FALSE(g_seen.empty());
    EXPECT_NE(g_seen[6].find("eoln symbol        "), std::string::npos) << g_seen[6];

    run(to_item(12) + kEnter + script_text("/tmp") + kEnter);
    EXPECT_STREQ(setup().swap_path, "/tmp/");
    run(to_item(12) + kEnter + script_keys({KEY_CTRL_END, KEY_ENTER}));
    EXPECT_STREQ(setup().swap_path, "");
    // A path of 63 characters has no room for its "/" (the store adds it).
    char full[64];
    std::memset(full, 'a', 63);
    full[63] = '\0';
    close_swap_path(full, sizeof full);
    EXPECT_EQ(std::strlen(full), 63u);

    run(to_item(29) + kEnter + script_keys({KEY_CTRL_END}) + script_text("\\x1b\\x45") + kEnter);
    EXPECT_STREQ(setup().setup_string, "\\x1b\\x45");
    run(to_item(30) + kEnter + script_keys({KEY_CTRL_END}) + script_text("zz") +
        script_keys({KEY_ESC}));
    EXPECT_STREQ(setup().reset_string, "\\x12");
    // A string from a damaged file fills its 42 bytes without a 0: the field
    // shows its first 40 and Enter stores those.
    std::memset(setup().reset_string, 'r', sizeof setup().reset_string);
    run(to_item(30) + kEnter + kEnter);
    EXPECT_EQ(std::string(setup().reset_string), std::string(40, 'r'));
}

TEST_F(SetupMenuTest, KeyboardMacrosRecordAndPlayBack) {
    const std::vector<uint16_t> macros = to_item(5) + kEnter;
    const SetupValues before = setup();
    // F3 at once keeps the old macro.
    run(macros + script_keys({KEY_F3, KEY_F3}));
    EXPECT_EQ(std::memcmp(setup().macros[2], before.macros[2], kMacroBytes), 0);
    // a, b, Backspace, c: "ac". Keys that ask for nothing are ignored first.
    run(macros + script_keys({'q', KEY_SHIFT_F1, 'a', 'b', KEY_BACKSPACE, 'c', KEY_SHIFT_F1}));
    EXPECT_STREQ(reinterpret_cast<const char*>(setup().macros[10]), "ac");
    // The 21st key beeps and is not kept; Ctrl-Z beeps too.
    const int bells = keyboard_bells();
    run(macros + script_keys({KEY_SHIFT_F2, KEY_CTRL_Z}) +
        std::vector<uint16_t>(21, key_word_of('x')) + script_keys({KEY_SHIFT_F2}));
    EXPECT_EQ(macro_length(11), 20);
    EXPECT_EQ(keyboard_bells(), bells + 2);

    // Played back by its key while editing (keys typed during playback
    // only stop it, so the macro quits by itself).
    run(macros + script_keys({KEY_SHIFT_F3, KEY_INS, 'h', 'i', KEY_ALT_Q, 'S', KEY_SHIFT_F3}));
    edit("m.txt", script_keys({KEY_SHIFT_F3}));
    EXPECT_EQ(read_file("m.txt").substr(0, 2), "hi");
}

TEST_F(SetupMenuTest, UserProgramsEntries) {
    const std::vector<uint16_t> programs = to_item(4) + kEnter;
    // Down from the sixth entry is the first again; sizes 0 and 700 beep.
    const int bells = keyboard_bells();
    run(programs + std::vector<uint16_t>(6, key_word_of(KEY_DOWN)) + script_text("ed") + kEnter +
        script_text("/bin/ed") + kEnter + script_text("0") + kEnter + script_text("700") + kEnter +
        script_keys({KEY_CTRL_END}) + script_text("64") + kEnter);
    EXPECT_EQ(keyboard_bells(), bells + 2);
    EXPECT_STREQ(setup().programs[0].prompt, "ed");
    EXPECT_STREQ(setup().programs[0].path, "/bin/ed");
    EXPECT_EQ(setup().programs[0].min_memory_kb, 64);

    // Esc at the size keeps the whole old entry.
    run(programs + script_keys({KEY_CTRL_END}) + script_text("vi") + kEnter + kEnter +
        script_keys({KEY_ESC}));
    EXPECT_STREQ(setup().programs[0].prompt, "ed");
    // Up from the first goes to the sixth.
    run(programs + script_keys({KEY_UP}) + script_text("sh") + kEnter + script_text("/bin/sh") +
        kEnter + script_text("1") + kEnter);
    EXPECT_STREQ(setup().programs[5].prompt, "sh");
}

}  // namespace
