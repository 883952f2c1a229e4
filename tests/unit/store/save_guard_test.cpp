// What a save must never do silently: overwrite a file someone changed on
// disk since it was loaded or saved (the question, on the store's hook and
// on the screen), leave an in-place rewrite cut short with the old text only
// in a hidden scratch file, or make a file deleted meanwhile with another
// mode.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "editor_screen.h"
#include "key_script.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/report.h"
#include "screen_text.h"
#include "settings/setup_values.h"
#include "store/save.h"
#include "store_fixture.h"

namespace {

namespace fs = std::filesystem;

int g_asked = 0;
bool g_answer = false;
bool answer_overwrite() {
    ++g_asked;
    return g_answer;
}

class SaveGuard : public StoreTest {
   protected:
    void SetUp() override {
        StoreTest::SetUp();
        store_state().hooks.confirm_overwrite = answer_overwrite;
        ::setup().make_bak = 0;
    }
    // f.txt loaded with "old\n" and "new " typed at its top.
    void edit_f() {
        write_file("f.txt", "old\n");
        ASSERT_EQ(open_file("f.txt"), 1);
        init_positions();
        type("new ");
    }
    std::string bak_of(const char* name) {
        char bak[kPathMax];
        return backup_name(dir_.c_str(), name, bak) ? bak : "";
    }
    mode_t mode_of(const std::string& name) {
        struct stat st;
        return ::stat((dir_ + name).c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
    }
};

void set_mtime(const std::string& path, time_t when) {
    const struct timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Each change from outside, answered N and then Y: N saves nothing, Y
// saves, and the next save asks no more. A file that is gone is not asked
// about.
TEST_F(SaveGuard, AFileChangedOnDiskIsOverwrittenOnlyWhenTheUserSaysSo) {
    struct Case {
        const char* what;
        std::function<void(SaveGuard&)> change;
        bool asks;
    } cases[] = {
        {"nothing changed", [](SaveGuard&) {}, false},
        {"another program wrote it", [](SaveGuard& t) { t.write_file("f.txt", "theirs\n"); }, true},
        {"the same size at another time",
         [](SaveGuard& t) { set_mtime(t.dir_ + "f.txt", 1000000000); }, true},
        {"deleted", [](SaveGuard& t) { std::remove((t.dir_ + "f.txt").c_str()); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        edit_f();
        c.change(*this);
        const std::string theirs = read_file("f.txt");
        g_asked = 0;
        g_answer = false;
        EXPECT_EQ(save_file(&view_), c.asks ? 0 : 1);
        EXPECT_EQ(g_asked, c.asks ? 1 : 0);
        if (c.asks) {
            EXPECT_EQ(read_file("f.txt"), theirs);
            EXPECT_EQ(store_state().slots[0].changed, 1);
            g_answer = true;
            EXPECT_EQ(save_file(&view_), 1);
            EXPECT_EQ(g_asked, 2);
        }
        EXPECT_EQ(read_file("f.txt"), "new old\n");
        g_asked = 0;
        EXPECT_EQ(save_file(&view_), 1);
        EXPECT_EQ(g_asked, 0);
    }
}

// A file that did not exist when it was opened, and that another program
// made meanwhile, is asked about too.
TEST_F(SaveGuard, AFileMadeElsewhereSinceItWasOpenedAsNewIsAskedAbout) {
    ASSERT_EQ(open_file("n.txt"), 1);
    init_positions();
    type("mine\n");
    write_file("n.txt", "theirs\n");
    g_asked = 0;
    g_answer = false;
    EXPECT_EQ(save_file(&view_), 0);
    EXPECT_EQ(g_asked, 1);
    EXPECT_EQ(read_file("n.txt"), "theirs\n");
}

// The mode read at load comes back with a file deleted while it was open; a
// file that is new gets the umask's.
TEST_F(SaveGuard, AFileDeletedWhileOpenKeepsItsMode) {
    const mode_t old_mask = umask(022);
    write_file("f.txt", "old\n");
    ASSERT_EQ(chmod((dir_ + "f.txt").c_str(), 0600), 0);
    ASSERT_EQ(open_file("f.txt"), 1);
    std::remove((dir_ + "f.txt").c_str());
    EXPECT_EQ(save_file(&view_), 1);
    EXPECT_EQ(mode_of("f.txt"), 0600u);

    ASSERT_EQ(open_file("new.txt"), 1);
    EXPECT_EQ(save_file(&view_), 1);
    EXPECT_EQ(mode_of("new.txt"), 0644u);
    umask(old_mask);
}

// A file with another name is rewritten in place. From every piece n on,
// nothing reaches the disk, as when the editor is killed there: the file's
// old text is whole under its own name, or under its backup's whatever
// "make BAK files" says (and the message names it); never only in a hidden
// scratch file. A whole save leaves the backup only when one was asked for.
TEST_F(SaveGuard, AnInPlaceRewriteCutShortLeavesTheOldTextAsTheBackup) {
    std::string old_text;
    for (int i = 0; old_text.size() < 100000; ++i)
        old_text += "line " + std::to_string(i) + std::string(56, '.') + "\r\n";
    const std::string bak = bak_of("f.txt");
    for (int make_bak : {0, 1}) {
        ::setup().make_bak = static_cast<uint8_t>(make_bak);
        bool cut = false, untouched = false;
        for (int n = 1; n <= 80 && !untouched; ++n) {
            const std::string where = std::to_string(n) + (make_bak ? " bak" : "");
            fs::remove_all(dir_);
            fs::create_directories(dir_);
            write_file("f.txt", old_text);
            ASSERT_EQ(link((dir_ + "f.txt").c_str(), (dir_ + "g.txt").c_str()), 0);
            ASSERT_EQ(open_file("f.txt"), 1);
            init_positions();
            type("new ");
            reset_report();
            files_fail_io_from(n);
            const int ok = save_file(&view_);
            untouched = files_state().fail_countdown > 0;
            files_fail_io_after(0);
            const std::string got = read_file("f.txt");
            if (ok) {
                EXPECT_TRUE(got == "new " + old_text) << where;
                EXPECT_EQ(fs::exists(bak), make_bak == 1) << where;
            } else if (got != old_text) {
                cut = true;
                EXPECT_TRUE(read_bytes(bak) == old_text) << where;
                ASSERT_FALSE(report_state().errors.empty()) << where;
                EXPECT_EQ(report_state().errors.back(), "The old text is kept in " + bak) << where;
            }
            for (const auto& e : fs::directory_iterator(dir_))
                EXPECT_NE(e.path().filename().string().rfind(".toq-", 0), 0u) << where;
        }
        EXPECT_TRUE(cut && untouched) << make_bak;
    }
}

// The question on the screen, from the Quit menu: N goes back to editing
// with nothing saved, Y saves.
std::vector<std::string> g_question;
std::string g_after_no;
int g_key = 0;
std::string g_dir;
void at_each_key() {
    ++g_key;
    if (g_key == 1) write_bytes(g_dir + "notes.txt", "theirs\n");  // after the load
    if (g_key == 4 || g_key == 7) g_question.push_back(screen_row_text(12));
    if (g_key == 5) g_after_no = read_bytes(g_dir + "notes.txt");
}

class SaveQuestion : public EditorScreenTest {
   protected:
    void SetUp() override {
        EditorScreenTest::SetUp();
        start();
    }
};

TEST_F(SaveQuestion, AsksInABoxAndNGoesBackToEditing) {
    write_file("notes.txt", "mine\n");
    g_question.clear();
    g_key = 0;
    g_dir = dir_;
    keyboard_set_script_hook(at_each_key);
    // Write and continue, answered N; Keep and exit, answered Y.
    const int program_exit =
        edit("notes.txt", script_keys({'x', KEY_ALT_Q, 'W', 'N', KEY_ALT_Q, 'K', 'Y'}));
    keyboard_set_script_hook(nullptr);
    const std::string row =
        "        ║ File changed on disk since it was read: overwrite? (Y/N)   ║";
    EXPECT_EQ(g_question, (std::vector<std::string>{row, row}));
    EXPECT_EQ(g_after_no, "theirs\n");
    EXPECT_EQ(program_exit, 1);
    EXPECT_EQ(read_file("notes.txt"), "xine\n");  // typed over
}

}  // namespace
