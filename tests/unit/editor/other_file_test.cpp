// The Other command on the headless screen: two panes after a second file,
// zoom and back, the divider's limits, the menu's file items, ages, the
// eleventh file, a failed load, a name starting with a blank, closing among
// three files, several files on the command line, and switching files several
// times the memory block.
#include "editor/other_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "editor/editor.h"
#include "editor/rescue.h"
#include "fake_help.h"
#include "key_script.h"
#include "platform/keyboard.h"
#include "platform/memory.h"
#include "platform/report.h"
#include "screen_text.h"
#include "settings/setup_values.h"
#include "several_files.h"
#include "store/check.h"
#include "store/store.h"
#include "ui/keycodes.h"
#include "ui/video.h"
#include "ui/window.h"

namespace {

// "" when equal, else where the two texts part, briefly.
std::string differs(const std::string& got, const std::string& want) {
    size_t i = 0;
    while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
    if (i == got.size() && i == want.size()) return "";
    return "sizes " + std::to_string(got.size()) + "/" + std::to_string(want.size()) +
           ", apart at " + std::to_string(i) + ": \"" + got.substr(i, 20) + "\" for \"" +
           want.substr(i, 20) + "\"";
}

class OtherTest : public SeveralFilesTest {
   protected:
    void SetUp() override {
        SeveralFilesTest::SetUp();
        set_report_hooks(ReportHooks{});  // messages recorded, no box to answer
        for (const char* f : {"a", "b", "c"}) write_file(std::string(f) + ".txt", lines_of(f, 40));
    }
    // Rows from..to show prefix + first, first + 1, ... in the attribute.
    void expect_rows(int from, int to, const std::string& prefix, int first, uint8_t attr) {
        for (int r = from; r <= to; ++r) {
            const std::string line = prefix + std::to_string(first + r - from);
            EXPECT_EQ(cells(r, 1, static_cast<int>(line.size()) + 1), line + "\u00ab")
                << "row " << r;
            EXPECT_EQ(attr_at(r, 1), attr) << "row " << r;
        }
    }
    bool row_has(int r, const std::string& text) {
        return screen_row_text(r).find(text) != std::string::npos;
    }
    void open_three() {
        open_first("a.txt");
        run(open_other("b.txt") + open_other("c.txt"));
        ASSERT_EQ(store_state().last_slot, 2);
    }
    static std::vector<uint16_t> to_slot(char digit) {
        return script_keys({KEY_ALT_O, static_cast<KeyCode>(digit)});
    }
    static int age(int k) { return store_state().slots[k].age; }
};

TEST_F(OtherTest, ASecondFileInSplitModeGivesTwoPanes) {
    for (int rows : {25, 43}) {
        if (rows == 43) {
            reset_units();
            set_stand_in_terminal(43, 80);
            start();
            setup().file_name_keep = 0;
            set_report_hooks(ReportHooks{});
        }
        open_first("a.txt");
        run(open_other("b.txt"));
        EXPECT_EQ(current(), 1);
        expect_rows(4, 13, "a", 1, kHighlight);
        EXPECT_EQ(video_state().screen_rows, rows);
        EXPECT_TRUE(row_has(14, "b.txt")) << rows;
        expect_rows(15, rows, "b", 1, kNormal);
        EXPECT_TRUE(row_has(3, "a.txt"));
        EXPECT_EQ(window_pool().top_window->top, 14);  // nothing left open above the panes
    }
}

TEST_F(OtherTest, ZoomShowsTheCurrentFileAloneAndSplitBringsTheOtherBack) {
    open_first("a.txt");
    run(open_other("b.txt") + script_keys({KEY_ALT_O, 'Z'}));
    EXPECT_EQ(setup().split_screen, 0);
    EXPECT_TRUE(row_has(3, "b.txt"));
    expect_rows(4, 25, "b", 1, kNormal);
    run(script_keys({KEY_ALT_O, 'Z'}));
    EXPECT_EQ(setup().split_screen, 1);
    expect_rows(4, 13, "b", 1, kNormal);
    EXPECT_TRUE(row_has(14, "a.txt"));
    expect_rows(15, 25, "a", 1, kHighlight);
    // Resize does nothing in zoom mode.
    run(script_keys({KEY_ALT_O, 'Z', KEY_ALT_O, 'R', KEY_UP, KEY_ESC}));
    EXPECT_EQ(setup().split_row, 14);
    expect_rows(4, 25, "b", 1, kNormal);
}

TEST_F(OtherTest, TheSetupMenusSplitScreenItemZoomsAndSplits) {
    open_first("a.txt");
    run(open_other("b.txt"));
    const std::vector<uint16_t> toggle =
        script_keys({KEY_ALT_S, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN,
                     KEY_ENTER, KEY_ESC});
    run(toggle);
    EXPECT_EQ(setup().split_screen, 0);
    expect_rows(4, 25, "b", 1, kNormal);
    run(toggle);
    EXPECT_EQ(setup().split_screen, 1);
    expect_rows(4, 13, "b", 1, kNormal);
    EXPECT_TRUE(row_has(14, "a.txt"));
    expect_rows(15, 25, "a", 1, kHighlight);
}

TEST_F(OtherTest, ResizeStopsAtRowSixAndAtThreeRowsFromTheBottom) {
    open_first("a.txt");
    run(open_other("b.txt"));
    run(script_keys({KEY_ALT_O, 'R'}) + std::vector<uint16_t>(12, script_keys({KEY_UP})[0]) +
        script_keys({KEY_ESC}));
    EXPECT_EQ(setup().split_row, 6);
    expect_rows(4, 5, "a", 1, kHighlight);
    EXPECT_TRUE(row_has(6, "b.txt"));
    expect_rows(7, 25, "b", 1, kNormal);
    run(script_keys({KEY_ALT_O, 'R'}) + std::vector<uint16_t>(30, script_keys({KEY_DOWN})[0]) +
        script_keys({KEY_ESC}));
    EXPECT_EQ(setup().split_row, 22);
    expect_rows(4, 21, "a", 1, kHighlight);
    EXPECT_TRUE(row_has(22, "b.txt"));
    expect_rows(23, 25, "b", 1, kNormal);
}

TEST_F(OtherTest, TheMenuListsTheOtherFilesByDigitAndAgesFollowUse) {
    open_three();
    EXPECT_EQ(age(2), 0);
    EXPECT_EQ(age(1), 1);
    EXPECT_EQ(age(0), 2);
    run(to_slot('0'));  // used 0, 1, 2, then 0
    EXPECT_EQ(current(), 0);
    EXPECT_EQ(age(0), 0);
    EXPECT_EQ(age(2), 1);
    EXPECT_EQ(age(1), 2);
    run(to_slot('1'));
    const FakeHelp& help = use_fake_help();
    run(script_keys({KEY_ALT_O, 'H', KEY_ESC, KEY_ESC}));
    const std::string menu = help.rows_between(3, 12);
    for (const char* item : {"Open other file", "Zoom (in/out)", "Resize window", "Help"})
        EXPECT_NE(menu.find(item), std::string::npos) << item << "\n" << menu;
    EXPECT_NE(menu.find("0 " + dir_ + "a.txt"), std::string::npos) << menu;
    EXPECT_NE(menu.find("2 " + dir_ + "c.txt"), std::string::npos) << menu;
    EXPECT_EQ(menu.find("1 " + dir_), std::string::npos) << menu;
    run(to_slot('1'));  // not an item: the menu waits, Esc ends it
    EXPECT_EQ(current(), 1);
}

TEST_F(OtherTest, TheEleventhFileIsRefused) {
    std::vector<uint16_t> keys;
    for (int i = 1; i <= 10; ++i) {
        write_file("f" + std::to_string(i), lines_of("f", 2));
        if (i > 1) keys = keys + open_other("f" + std::to_string(i));
    }
    open_first("f1");
    run(keys);
    ASSERT_EQ(store_state().last_slot, 9);
    run(script_keys({KEY_ALT_O, 'O', KEY_ESC}));  // the menu comes back after the message
    EXPECT_EQ(store_state().last_slot, 9);
    ASSERT_FALSE(report_state().errors.empty());
    EXPECT_EQ(report_state().errors.back(), "No more file slots");
    EXPECT_EQ(keyboard_script_left(), 0);
    std::string why;
    EXPECT_TRUE(check_store(&why)) << why;
    // Closing them all, saving every other one: each time the file used
    // before becomes current, until the last close ends the editing.
    for (int left = 9; left >= 1; --left) {
        run(script_keys({KEY_ALT_Q, static_cast<KeyCode>(left % 2 ? 'S' : 'A')}));
        ASSERT_EQ(store_state().last_slot, left - 1);
        EXPECT_EQ(store_state().slots[current()].age, 0);
        EXPECT_TRUE(check_store(&why)) << why;
    }
    run(script_keys({KEY_ALT_Q, 'A'}));
    EXPECT_EQ(editor().loop_exit, 1);
}

TEST_F(OtherTest, AFileWhoseNameStartsWithABlankOpensAsItIs) {
    write_file(" lead.txt", lines_of("L", 30));
    setup().split_screen = 0;
    open_first("b.txt");
    run(open_other(" lead.txt"));
    ASSERT_EQ(store_state().last_slot, 1);
    EXPECT_STREQ(store_state().slots[current()].name, " lead.txt");
    expect_rows(4, 25, "L", 1, kNormal);
    // A typed name with a blank before it that names no file still loses it.
    run(open_other(" c.txt"));
    EXPECT_STREQ(store_state().slots[current()].name, "c.txt");
    expect_rows(4, 25, "c", 1, kNormal);
}

TEST_F(OtherTest, AFailedLoadLeavesTheFileThatWasCurrent) {
    ASSERT_EQ(mkfifo((dir_ + "pipe").c_str(), 0600), 0);
    open_first("a.txt");
    for (int split : {1, 0}) {
        setup().split_screen = static_cast<uint16_t>(split);
        run(open_other("pipe"));
        EXPECT_EQ(store_state().last_slot, 0) << split;
        EXPECT_EQ(current(), 0);
        EXPECT_TRUE(row_has(3, "a.txt"));
        expect_rows(4, 25, "a", 1, kNormal);
    }
    // With two files in split mode the pane taken for the new file comes back.
    setup().split_screen = 1;
    run(open_other("b.txt") + open_other("pipe"));
    EXPECT_EQ(store_state().last_slot, 1);
    EXPECT_EQ(current(), 1);
    expect_rows(4, 13, "a", 1, kHighlight);
    EXPECT_TRUE(row_has(14, "b.txt"));
    expect_rows(15, 25, "b", 1, kNormal);
    EXPECT_EQ(store_state().slots[0].window != 0, true);
}

TEST_F(OtherTest, ClosingTheMiddleOfThreeInSplitMode) {
    open_three();  // c above (current), b below
    expect_rows(4, 13, "c", 1, kNormal);
    expect_rows(15, 25, "b", 1, kHighlight);
    run(to_slot('1') + script_keys({KEY_ALT_Q, 'A'}));
    // c, used before b, is current above; a takes b's pane.
    EXPECT_EQ(store_state().last_slot, 1);
    EXPECT_EQ(current(), 1);
    EXPECT_STREQ(store_state().slots[1].name, "c.txt");
    expect_rows(4, 13, "c", 1, kNormal);
    EXPECT_TRUE(row_has(14, "a.txt"));
    expect_rows(15, 25, "a", 1, kHighlight);
    run(script_keys({KEY_ALT_Q, 'A'}));  // two files: the pane that stays fills the screen
    EXPECT_EQ(current(), 0);
    EXPECT_TRUE(row_has(3, "a.txt"));
    expect_rows(4, 25, "a", 1, kNormal);
    run(script_keys({KEY_ALT_Q, 'A'}));
    EXPECT_EQ(editor().loop_exit, 1);
}

TEST_F(OtherTest, ClosingInZoomModeHandsTheWindowOn) {
    setup().split_screen = 0;
    open_three();
    run(to_slot('0') + script_keys({'Z', KEY_ALT_Q, 'S'}));
    EXPECT_EQ(read_file("a.txt"), "Z" + lines_of("a", 40).substr(1));
    EXPECT_EQ(current(), 1);  // c, used before a, is slot 1 now
    EXPECT_TRUE(row_has(3, "c.txt"));
    expect_rows(4, 25, "c", 1, kNormal);
}

TEST_F(OtherTest, SeveralFilesOnTheCommandLineOpenWithTheFirstCurrent) {
    // Each file typed into and saved: first a, then c (used before it), then b.
    run_main_menu({"a.txt", "b.txt", "c.txt"}, script_keys({'1', KEY_ALT_Q, 'S', '2', KEY_ALT_Q,
                                                            'S', '3', KEY_ALT_Q, 'S', KEY_ESC}));
    EXPECT_EQ(read_file("a.txt"), "1" + lines_of("a", 40).substr(1));
    EXPECT_EQ(read_file("c.txt"), "2" + lines_of("c", 40).substr(1));
    EXPECT_EQ(read_file("b.txt"), "3" + lines_of("b", 40).substr(1));
    EXPECT_EQ(keyboard_script_left(), 0);
}

// Files several times the 64 KB block: switches, typing and bridges, every
// file saved and compared with its model, and the NAME.SAV rescue of the
// files that changed after that.
TEST_F(OtherTest, SwitchesAndBridgesOnFilesLargerThanMemory) {
    reset_units();
    memory_set_limit(64 * 64);
    start();
    setup().file_name_keep = 0;
    set_report_hooks(ReportHooks{});
    // ~150 KB each, in few lines: the line table of a 64 KB block is short.
    std::string big1 = lines_of(std::string(100, '1') + " first file, line ", 1300);
    std::string big2 = lines_of(std::string(100, '2') + " second file, line ", 1100);
    const std::string small = lines_of("s", 50);
    write_file("big1.txt", big1);
    write_file("big2.txt", big2);
    write_file("small.txt", small);
    open_first("big1.txt");
    run(open_other("big2.txt") + open_other("small.txt"));
    ASSERT_EQ(store_state().last_slot, 2);
    run(to_slot('0') + script_keys({'Z', KEY_ALT_B, '2', 'T', 'B'}));
    big1 = "Z" + small + big1.substr(1);
    run(to_slot('1') + script_keys({KEY_ALT_B, '0', 'T', 'B'}));
    big2 = big1 + big2;
    std::string why;
    ASSERT_TRUE(check_store(&why)) << why;
    EXPECT_GT(store_state().stats.swap_read_bytes, 0u);
    for (char k : {'0', '1', '2', '0'}) run(to_slot(k) + script_keys({KEY_ALT_Q, 'W'}));
    EXPECT_EQ(differs(read_file("big1.txt"), big1), "");
    EXPECT_EQ(differs(read_file("big2.txt"), big2), "");
    EXPECT_EQ(differs(read_file("small.txt"), small), "");
    for (const std::string& e : report_state().errors) ADD_FAILURE() << e;

    run(script_keys({KEY_ALT_G, 'T', 'Y'}) + to_slot('2') + script_keys({'X'}) + to_slot('1'));
    save_unsaved_files(15);
    EXPECT_EQ(differs(read_file("big1.txt.SAV"), "Y" + big1.substr(1)), "");
    EXPECT_EQ(differs(read_file("small.txt.SAV"), "X" + small.substr(1)), "");
    EXPECT_FALSE(file_exists("big2.txt.SAV"));
}

}  // namespace
