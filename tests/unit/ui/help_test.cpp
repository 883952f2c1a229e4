// The help viewer on the headless grid: page placement, the run expansion,
// the four failure messages, the Help command's keys, and real pages of the
// built TOQ.HLP behind a pop-up menu and the main menu.
#include "ui/help.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/reset.h"
#include "config/config_file.h"
#include "fake_help.h"
#include "key_script.h"
#include "platform/files.h"
#include "platform/report.h"
#include "screen_text.h"
#include "store/store.h"
#include "ui/help_hook.h"
#include "ui/help_source.h"
#include "ui/menu.h"
#include "ui/video.h"
#include "ui/window.h"

namespace {

namespace fs = std::filesystem;

std::string page(const std::string& header, int height, int width, const std::string& first) {
    std::string out = header + "\n" + first + "\n";
    for (int i = 2; i <= height; ++i) {
        std::string line = "line " + std::to_string(i);
        if (i == height) line.resize(static_cast<size_t>(width), '.');
        out += line + "\n";
    }
    return out;
}

// Pages for the placement cases and one page 1 per topic, each starting
// with its subject's name.
std::string test_source() {
    std::string s = page("== a 2", 20, 30, "tall page") + page("== b 2", 4, 40, "-----wide 40") +
                    page("== d 2", 4, 72, "wide 72");
    const char* names[] = {"cursor", "quick",   "Append", "Bridge",  "Copy",   "DOS",  "Erase",
                           "Format", "Goto",    "Help",   "Insert",  "Locate", "Move", "Next",
                           "Other",  "Pointer", "Quit",   "Replace", "Setup",  "Text", "Undelete",
                           "Write",  "eXecute", "Zap",    "undo"};
    const std::string letters = "cqABCDEFGHILMNOPQRSTUWXZz";
    for (int i = 0; i < kHelpTopics; ++i)
        s += page(std::string("== ") + letters[i] + " 1", 3, 20, std::string("about ") + names[i]);
    return s;
}

class HelpTest : public ::testing::Test {
   protected:
    void SetUp() override {
        main_ = reset_toolkit();
        dir_ = fs::temp_directory_path() / ("toq_help_" + std::to_string(getpid()));
        fs::create_directories(dir_);
        const char* old = std::getenv("TOQ");
        had_toq_ = old != nullptr;
        if (had_toq_) old_toq_ = old;
        setenv("TOQ", dir_.c_str(), 1);
        compute_program_dir();
    }
    void TearDown() override {
        reset_all_units();
        if (had_toq_) {
            setenv("TOQ", old_toq_.c_str(), 1);
        } else {
            unsetenv("TOQ");
        }
        compute_program_dir();
        fs::remove_all(dir_);
    }

    void write_help(const std::vector<uint8_t>& bytes) {
        std::ofstream f(dir_ / kHelpFileName, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
    }
    void write_test_help() {
        const HelpBuild b = build_help_file(test_source());
        ASSERT_EQ(b.error, "");
        write_help(b.bytes);
    }
    const std::vector<std::string>& errors() { return report_state().errors; }

    Window* main_ = nullptr;
    View view_;
    fs::path dir_;
    bool had_toq_ = false;
    std::string old_toq_;
};

TEST_F(HelpTest, PagesArePlacedByTheirSize) {
    write_test_help();
    // Height 20 asked at row 10 on 25 rows: moved up so that it ends on row 25.
    Window* w = show_help_page(10, 75, 2, 'a', "Tall", "<space>");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->top, 4);
    EXPECT_EQ(w->bottom, 25);
    EXPECT_NE(screen_row_text(5).find("║ tall page"), std::string::npos);
    close_window(w);

    // Width 40 at right column 75: columns 31 to 74; the run gave five dashes.
    w = show_help_page(3, 75, 2, 'b', "Wide", "");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->top, 3);
    EXPECT_EQ(w->left, 31);
    EXPECT_EQ(w->right, 74);
    EXPECT_EQ(screen_row_text(4).find("║ -----wide 40"), 30u);
    EXPECT_NE(screen_row_text(3).find("Help: Wide"), std::string::npos);
    close_window(w);

    // Width 72 no longer fits left of column 75: it starts at column 1.
    w = show_help_page(3, 75, 2, 'd', "Wider", "");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->left, 1);
    EXPECT_EQ(w->right, 76);
    close_window(w);
    EXPECT_TRUE(errors().empty());
}

TEST_F(HelpTest, MissingShortAndDamagedFilesGiveTheirMessages) {
    // Missing: asked again, and reported again, each time.
    EXPECT_EQ(show_menu_help(5, 70, 'a', "A"), nullptr);
    EXPECT_EQ(show_menu_help(5, 70, 'a', "A"), nullptr);
    EXPECT_EQ(errors(), (std::vector<std::string>{"error opening TOQ.HLP file",
                                                  "error opening TOQ.HLP file"}));
    reset_report();

    write_help(std::vector<uint8_t>(100, 0));
    EXPECT_EQ(show_menu_help(5, 70, 'a', "A"), nullptr);
    EXPECT_EQ(help_state().handle, 0);
    reset_report();

    // A page whose height is out of range, and a subject with no page.
    HelpBuild b = build_help_file(page("== a 2", 3, 10, "x"));
    ASSERT_EQ(b.error, "");
    b.bytes[kHelpIndexBytes] = 30;
    write_help(b.bytes);
    EXPECT_EQ(show_menu_help(5, 70, 'a', "A"), nullptr);
    EXPECT_EQ(show_menu_help(5, 70, 'z', "Z"), nullptr);
    EXPECT_EQ(errors(),
              (std::vector<std::string>{"help file is damaged", "no help for this subject"}));
    EXPECT_EQ(window_pool().top_window, main_);
}

TEST_F(HelpTest, APageTheFileLacksIsServedByPageOne) {
    write_test_help();
    const struct {
        int page;
        char subject;
        int shown;  // the page shown, 0 for none
        const char* first_line;
    } cases[] = {
        {2, 'I', 1, "about Insert"},  // no page 2 of "I"
        {2, 'b', 2, "-----wide 40"}, {3, 'S', 1, "about Setup"},
        {1, 'a', 0, nullptr},  // "a" has page 2 only
        {2, 'y', 0, nullptr},
    };
    for (const auto& c : cases) {
        reset_report();
        help_state().last_page = 0;
        Window* w = show_help_page(4, 78, c.page, c.subject, "T", "");
        EXPECT_EQ(help_state().last_page, c.shown) << c.subject;
        if (!c.first_line) {
            EXPECT_EQ(w, nullptr) << c.subject;
            EXPECT_EQ(errors(), std::vector<std::string>{"no help for this subject"}) << c.subject;
            continue;
        }
        ASSERT_NE(w, nullptr) << c.subject;
        EXPECT_NE(screen_row_text(w->top + 1).find(c.first_line), std::string::npos) << c.subject;
        EXPECT_TRUE(errors().empty()) << c.subject;
        close_window(w);
    }
}

TEST_F(HelpTest, AShortReadReportsMessageEight) {
    write_help(std::vector<uint8_t>(kHelpIndexBytes - 1, 0));
    EXPECT_FALSE(open_help_file());
    EXPECT_EQ(errors(), std::vector<std::string>{"error reading from help file "});
}

TEST_F(HelpTest, ALineCutByTheEndOfTheFileIsNotPrinted) {
    HelpBuild b = build_help_file(page("== a 2", 3, 10, "first"));
    ASSERT_EQ(b.error, "");
    b.bytes.resize(b.bytes.size() - 3);  // the last line loses its end
    write_help(b.bytes);
    Window* w = show_menu_help(3, 70, 'a', "A");
    ASSERT_NE(w, nullptr);
    EXPECT_NE(screen_row_text(4).find("║ first"), std::string::npos);
    EXPECT_EQ(screen_row_text(6).find("line 3"), std::string::npos);
}

// Each case ends with Enter, which shows the selected topic once more; a
// blank after each page puts it away.
TEST_F(HelpTest, HelpCommandKeys) {
    write_test_help();
    const struct {
        std::vector<KeyCode> keys;
        char subject;
        int shown;
    } cases[] = {
        {{'Z', ' ', KEY_ENTER, ' '}, 'Z', 2},  // shown at once, and left selected
        {{'c', ' ', KEY_ENTER, ' '}, 'C', 2},  // only capitals match: Copy
        {{KEY_ALT_M, ' ', KEY_ENTER, ' '}, 'M', 2},
        {{KEY_ENTER, ' '}, 'c', 1},
        {{KEY_DOWN, KEY_ENTER, ' '}, 'q', 1},
        {{KEY_UP, KEY_ENTER, ' '}, 'z', 1},  // from the first to the last, undo below the columns
        {{KEY_UP, KEY_RIGHT, KEY_ENTER, ' '}, 'z', 1},          // undo has no column beside it
        {{KEY_LEFT, KEY_ENTER, ' '}, 'S', 1},                   // first column to the last: 1 + 18
        {{KEY_UP, KEY_UP, KEY_RIGHT, KEY_ENTER, ' '}, 'D', 1},  // last column to the first: 24 - 18
        {{'J', '5', KEY_ENTER, ' '}, 'c', 1},                   // no such topic: ignored
    };
    for (const auto& c : cases) {
        std::vector<uint16_t> words;
        for (KeyCode k : c.keys) words.push_back(key_word_of(k));
        help_state().pages_shown = 0;
        use_key_script(words);
        help_command(view_, 1);
        EXPECT_EQ(help_state().last_subject, c.subject);
        EXPECT_EQ(help_state().pages_shown, c.shown) << c.subject;
        EXPECT_EQ(window_pool().top_window, main_);
    }
}

TEST_F(HelpTest, TheHelpWindowAndItsTopics) {
    write_test_help();
    use_key_script({KEY_ESC});
    help_command(view_, 1);
    // Drawn, then closed: the frame of "TOQ HELP" was at row 3, column 28;
    // with one key read, the screen is whole again.
    EXPECT_EQ(window_pool().top_window, main_);
    EXPECT_EQ(screen_row_text(3).find("TOQ HELP"), std::string::npos);
}

// The built TOQ.HLP behind the two kinds of menus.
TEST_F(HelpTest, RealPagesBehindAPopupMenuAndTheMainMenu) {
    const std::string built = built_help_file();
    ASSERT_TRUE(fs::exists(built)) << built;
    fs::copy_file(built, dir_ / kHelpFileName, fs::copy_options::overwrite_existing);

    use_key_script({'H'});
    Window* menu = nullptr;
    popup_menu(3, 0, "QUIT", "",
               "Save edit file,Keep and exit TOQ,Write and continue,Abandon file,Help", 'S', 'Q',
               &menu);
    EXPECT_EQ(help_state().last_subject, 'Q');
    EXPECT_EQ(help_state().last_page, 2);
    // The help window stays open above the menu for the caller to close.
    Window* help = window_pool().top_window;
    ASSERT_NE(help, menu);
    EXPECT_STREQ(help->title, "Help: QUIT");
    EXPECT_NE(screen_row_text(help->top + 1).find("Save edit file: write the file"),
              std::string::npos);
    close_windows_to(menu);

    use_key_script({'H'});
    window_menu(main_, 12, 30, "MAIN MENU", "1. Edit a file,2. Print a file,5. Help,6. Exit TOQ",
                '1', '5', '1');
    EXPECT_EQ(help_state().last_subject, '1');

    // A Setup item's page: subject "s", the item's number.
    Window* item = open_help(2, 75, 19, 's', "right margin", "<space> to continue");
    ASSERT_NE(item, nullptr);
    EXPECT_STREQ(item->title, "Help: right margin");
    EXPECT_NE(screen_row_text(item->top + 1).find("The column where word wrap breaks lines"),
              std::string::npos);
    close_window(item);
    EXPECT_TRUE(report_state().errors.empty());
}

}  // namespace
