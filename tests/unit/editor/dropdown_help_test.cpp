// Alt-H in the drop-down insert: the insert's own page of the built TOQ.HLP
// (page 2 of "I") over the opened gap, the whole screen as it shows.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "editor_screen.h"
#include "fake_help.h"
#include "key_script.h"
#include "platform/keyboard.h"
#include "screen_text.h"
#include "ui/help.h"
#include "ui/keycodes.h"

namespace {

// These are globals because the hook is a plain function without arguments; it leaves its results
// here for the test to check after edit() has returned.
int g_stage = 0;
std::vector<std::string> g_screen;
std::string g_text;

void take_screen() {
    // Keeps the rows as text at this moment, before the keys that follow redraw the screen.
    g_screen = screen_rows_text();
}

void at_each_wait() {
    // The text must be taken before Esc and Y take effect: Y removes everything typed, while the
    // test expects "xy" to be in it. Alt-Q and A then leave the editor, so that edit() returns.
    take_screen_then_text(g_stage, take_screen, g_text, {KEY_ESC, 'Y', KEY_ALT_Q, 'A'});
}

class DropDownHelpTest : public EditorScreenTest {
   protected:
    void SetUp() override {
        EditorScreenTest::SetUp();
        // The base class has to set up dir_ first, and the help file is in place before start().
        // copy_file throws if the source is missing or the target already exists.
        std::filesystem::copy_file(built_help_file(), dir_ + "TOQ.HLP");
        start();
    }
};

TEST_F(DropDownHelpTest, AltHShowsTheInsertsOwnPage) {
    write_file("t.txt", "first line\r\nsecond line\r\n");
    // Reset because the global outlives a run of the test, for instance when the tests are
    // repeated in one process.
    g_stage = 0;
    keyboard_set_script_hook(at_each_wait);
    // Five steps right put the cursor behind "first", at column 6, and "xy" moves it to 8, as the
    // status line shows. The dropped " line" keeps its columns, so just its "l" shows left of the
    // help box.
    edit("t.txt", script_keys({KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, KEY_ALT_I,
                               'x', 'y', KEY_ALT_H}));
    // The hook is global too; left set, it would act on the key waits of later tests.
    keyboard_set_script_hook(nullptr);
    EXPECT_EQ(help_state().last_subject, 'I');
    EXPECT_EQ(help_state().last_page, 2);
    // The help took the typed text into the file first.
    EXPECT_EQ(g_text, "firstxy line\r\nsecond line\r\n");
    // clang-format off
    const std::vector<std::string> want = {
    "INSERT: Enter text, then <Ins>",
    "Line:     1  Col:    8    Overwrite                     Size:    0K Free:  587K",
    "════════════════════════════════════╡ t.txt ╞═══════════════════════════════════",
    "firstxy╔═════════════════════╡ Help: Drop-Down Insert ╞═════════════════════╗",
    "       ║ The rest of the line has dropped two rows down: type any number    ║",
    "      l║ of lines into the space, always inserting.                         ║",
    "second ║ Enter             start a new line                                 ║",
    "       ║ Backspace Left    take back the character before the cursor        ║",
    "       ║ Home              take back the line typed so far                  ║",
    "       ║ Tab               on to the next tab stop                          ║",
    "       ║ Ins Alt-I         finish: the dropped part joins the end of        ║",
    "       ║                   what you typed                                   ║",
    "       ║ Esc               ABORT(Y/N)? Y removes everything typed           ║",
    "       ║ Alt-T             graphics mode on or off                          ║",
    "       ║ Ctrl-Home/End     shift the view one column right or left          ║",
    "       ║ Ctrl-PgUp/PgDn    scroll the text one line up or down              ║",
    "       ║ Word wrap and auto indent work as in normal typing; nothing before ║",
    "       ║ the place where the insert began can be taken back.                ║",
    "       ╚═══════════════════════╡ <space> to continue ╞══════════════════════╝",
    "",
    "",
    "",
    "",
    "",
    "",
    };
    // clang-format on
    EXPECT_EQ(g_screen, want);
}

}  // namespace
