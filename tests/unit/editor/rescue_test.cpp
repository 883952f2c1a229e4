// Unsaved work at a forced end: NAME.SAV for a changed file (typed characters
// still held included), nothing for an unchanged one or outside the loop, and
// the whole path from SIGTERM in a child editor on a pty.
#include "editor/rescue.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/loop.h"
#include "app/startup.h"
#include "editor/editor.h"
#include "editor/status_line.h"
#include "editor_screen.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/terminal.h"
#include "settings/setup_values.h"
#include "store/edit.h"
#include "store/load.h"
#include "store/save.h"
#include "store/store.h"
#include "ui/window.h"

namespace {

class RescueTest : public EditorScreenTest {
   protected:
    void SetUp() override {
        EditorScreenTest::SetUp();
        start();
    }
    // The state the editing loop is in right after loading name.
    void open_as_in_the_loop(const std::string& name) {
        FileSlot& slot = store_state().slots[0];
        std::snprintf(slot.path, sizeof slot.path, "%s", dir_.c_str());
        std::snprintf(slot.name, sizeof slot.name, "%s", name.c_str());
        View& v = editor().view;
        ASSERT_EQ(load_file(&v), 1);
        cur_pos(kCurrent) = cur_pos(kTop);
        cur_pos(kWindowTop) = cur_pos(kTop);
        set_view_window(v, open_window(false, 3, 0, 24, 82, slot.name, "", 0));
    }
    // $HOME and $TMPDIR in the scratch directory, for the copies that cannot
    // go beside their file.
    void use_scratch_home_and_tmp() {
        for (const char* var : {"HOME", "TMPDIR"}) {
            const char* old = std::getenv(var);
            saved_env_.emplace_back(var, old ? old : "");
        }
        ASSERT_EQ(mkdir((dir_ + "home").c_str(), 0700), 0);
        ASSERT_EQ(mkdir((dir_ + "tmp").c_str(), 0700), 0);
        setenv("HOME", (dir_ + "home").c_str(), 1);
        setenv("TMPDIR", (dir_ + "tmp").c_str(), 1);
    }
    void TearDown() override {
        for (const auto& [var, value] : saved_env_) setenv(var.c_str(), value.c_str(), 1);
        EditorScreenTest::TearDown();
    }
    // Every rescue copy in the scratch directory and below it.
    std::vector<std::string> copies() {
        std::vector<std::string> found;
        for (const auto& e : std::filesystem::recursive_directory_iterator(dir_)) {
            const std::string path = e.path().string();
            if (path.ends_with(".SAV")) found.push_back(path.substr(dir_.size()));
        }
        return found;
    }
    std::string rescue_line() {
        return rescue_state().count == 1 ? rescue_state().lines[0] : "(no single line)";
    }

    std::vector<std::pair<std::string, std::string>> saved_env_;
};

TEST_F(RescueTest, NamesAreNumberedAndAlwaysFitADirectoryEntry) {
    char out[kNameMax];
    ASSERT_TRUE(rescue_name("notes.txt", 0, out, sizeof out));
    EXPECT_STREQ(out, "notes.txt.SAV");
    ASSERT_TRUE(rescue_name("notes.txt", 2, out, sizeof out));
    EXPECT_STREQ(out, "notes.txt.2.SAV");
    const std::string longest(255, 'n');
    ASSERT_TRUE(rescue_name(longest.c_str(), 12, out, sizeof out));
    EXPECT_EQ(std::string(out), std::string(248, 'n') + ".12.SAV");
    EXPECT_FALSE(rescue_name("notes.txt", 0, out, 8));
}

// The copy never lands on what is there: a planted link, an older copy. It
// keeps the original's permissions, and standard error is told where it went.
TEST_F(RescueTest, CopyIsNewPrivateAsTheOriginalAndReported) {
    write_file("notes.txt", "alpha\n");
    ASSERT_EQ(chmod((dir_ + "notes.txt").c_str(), 0600), 0);
    write_file("target", "keep");
    ASSERT_EQ(symlink((dir_ + "target").c_str(), (dir_ + "notes.txt.SAV").c_str()), 0);
    write_file("notes.txt.1.SAV", "older copy");
    open_as_in_the_loop("notes.txt");
    ASSERT_EQ(pending_put(&store_state().pending, 'x', 1), 1);
    reset_rescue();
    save_unsaved_files(SIGHUP);
    EXPECT_EQ(read_file("target"), "keep");
    EXPECT_EQ(read_file("notes.txt.1.SAV"), "older copy");
    EXPECT_EQ(read_file("notes.txt.2.SAV").substr(0, 7), "xalpha\n");
    struct stat st {};
    ASSERT_EQ(stat((dir_ + "notes.txt.2.SAV").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(rescue_state().count, 1);
    EXPECT_EQ(std::string(rescue_state().lines[0]),
              "toq: the unsaved text of " + dir_ + "notes.txt is in " + dir_ + "notes.txt.2.SAV\n");
}

// A directory that cannot take the copy (here it is gone) sends it to $HOME;
// a new file's copy is readable by its owner alone.
TEST_F(RescueTest, CopyGoesHomeWhenItsDirectoryCannotTakeIt) {
    ASSERT_EQ(mkdir((dir_ + "gone").c_str(), 0700), 0);
    use_scratch_home_and_tmp();
    FileSlot& slot = store_state().slots[0];
    std::snprintf(slot.path, sizeof slot.path, "%sgone/", dir_.c_str());
    std::snprintf(slot.name, sizeof slot.name, "new.txt");
    View& v = editor().view;
    ASSERT_EQ(load_file(&v), 1);  // a new file
    cur_pos(kCurrent) = cur_pos(kTop);
    cur_pos(kWindowTop) = cur_pos(kTop);
    set_view_window(v, open_window(false, 3, 0, 24, 82, slot.name, "", 0));
    ASSERT_EQ(rmdir((dir_ + "gone").c_str()), 0);
    ASSERT_EQ(pending_put(&store_state().pending, 'x', 1), 1);
    reset_rescue();
    save_unsaved_files(SIGTERM);
    EXPECT_EQ(read_file("home/new.txt.SAV").substr(0, 1), "x");
    struct stat st {};
    ASSERT_EQ(stat((dir_ + "home/new.txt.SAV").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(rescue_state().count, 1);
    EXPECT_NE(std::string(rescue_state().lines[0]).find("home/new.txt.SAV"), std::string::npos);
}

// A copy that cannot be written whole beside its file (here its first write
// fails, as on a full disk) is deleted and made in $HOME instead; out of its
// own directory the copy is private, whatever the original's permissions.
TEST_F(RescueTest, AFailedCopyIsDeletedAndTheNextPlaceGetsAPrivateOne) {
    write_file("notes.txt", "alpha\n");
    ASSERT_EQ(chmod((dir_ + "notes.txt").c_str(), 0644), 0);
    open_as_in_the_loop("notes.txt");
    ASSERT_EQ(pending_put(&store_state().pending, 'x', 1), 1);
    use_scratch_home_and_tmp();
    reset_rescue();
    files_fail_io_after(1);
    save_unsaved_files(SIGHUP);
    EXPECT_EQ(copies(), std::vector<std::string>{"home/notes.txt.SAV"});
    EXPECT_EQ(read_file("home/notes.txt.SAV"), "xalpha\n");
    struct stat st {};
    ASSERT_EQ(stat((dir_ + "home/notes.txt.SAV").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(rescue_line(), "toq: the unsaved text of " + dir_ + "notes.txt is in " + dir_ +
                                 "home/notes.txt.SAV\n");
}

// Under a file-size limit (ulimit -f) no place can take the copy: none is
// left anywhere, and standard error says the text could not be saved.
TEST_F(RescueTest, AFileSizeLimitLeavesNoCopyAndSaysSo) {
    write_file("notes.txt", std::string(20000, 'a'));
    open_as_in_the_loop("notes.txt");
    ASSERT_EQ(pending_put(&store_state().pending, 'x', 1), 1);
    use_scratch_home_and_tmp();
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dup2(out[1], STDERR_FILENO);
        signal(SIGXFSZ, SIG_IGN);  // as the editor runs: the write fails instead
        const struct rlimit small = {4096, RLIM_INFINITY};
        if (setrlimit(RLIMIT_FSIZE, &small) != 0) _exit(3);
        reset_rescue();
        save_unsaved_files(SIGHUP);
        report_rescues();
        _exit(0);
    }
    close(out[1]);
    std::string said;
    char buf[512];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) said.append(buf, size_t(n));
    close(out[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(copies(), std::vector<std::string>{});
    EXPECT_EQ(said, "toq: the unsaved text of " + dir_ +
                        "notes.txt could not be saved: File too large\n");
}

// A name's control bytes never reach the terminal: here it would set the
// window title. The copy itself keeps the name as it is.
TEST_F(RescueTest, TheReportShowsControlBytesInNamesEscaped) {
    const std::string name = "t\x1b]2;owned\x07.txt";
    write_file(name, "alpha\n");
    open_as_in_the_loop(name);
    ASSERT_EQ(pending_put(&store_state().pending, 'x', 1), 1);
    reset_rescue();
    save_unsaved_files(SIGHUP);
    EXPECT_EQ(read_file(name + ".SAV"), "xalpha\n");
    const std::string shown = dir_ + "t\\x1B]2;owned\\x07.txt";
    EXPECT_EQ(rescue_line(), "toq: the unsaved text of " + shown + " is in " + shown + ".SAV\n");
}

TEST_F(RescueTest, ChangedFileGoesToSavWithTheCharactersStillHeld) {
    write_file("notes.txt", "alpha\r\nbeta\r\n");
    open_as_in_the_loop("notes.txt");
    for (char c : std::string("typed "))
        ASSERT_EQ(pending_put(&store_state().pending, static_cast<uint8_t>(c), 1), 1);
    save_unsaved_files(SIGTERM);
    EXPECT_EQ(read_file("notes.txt.SAV"), "typed alpha\r\nbeta\r\n");
    EXPECT_EQ(read_file("notes.txt"), "alpha\r\nbeta\r\n");  // the file itself is untouched
}

// The printer has no directory: its text goes to LST.SAV (numbered past an
// older one) in the current directory, beside the other files' copies.
TEST_F(RescueTest, PrinterTextGoesToLstSavHere) {
    write_file("LST.SAV", "older copy");
    FileSlot& slot = store_state().slots[0];
    slot.path[0] = '\0';
    std::snprintf(slot.name, sizeof slot.name, "LST:");
    View& v = editor().view;
    ASSERT_EQ(load_file(&v), 1);
    cur_pos(kCurrent) = cur_pos(kTop);
    cur_pos(kWindowTop) = cur_pos(kTop);
    set_view_window(v, open_window(false, 3, 0, 24, 82, slot.name, "", 0));
    for (char c : std::string("PRINTME"))
        ASSERT_EQ(pending_put(&store_state().pending, static_cast<uint8_t>(c), 1), 1);
    reset_rescue();
    save_unsaved_files(SIGHUP);
    EXPECT_EQ(read_file("LST.SAV"), "older copy");
    EXPECT_EQ(read_file("LST.1.SAV").substr(0, 7), "PRINTME");
    EXPECT_FALSE(file_exists("LST:.SAV"));
    ASSERT_EQ(rescue_state().count, 1);
    EXPECT_EQ(std::string(rescue_state().lines[0]),
              "toq: the unsaved printer text (LST:) is in LST.1.SAV\n");
}

TEST_F(RescueTest, NothingWrittenWithoutChangesSinceTheSaveOrOutsideTheLoop) {
    write_file("notes.txt", "alpha\r\n");
    open_as_in_the_loop("notes.txt");
    PendingInsert& pending = store_state().pending;
    save_unsaved_files(SIGHUP);
    EXPECT_FALSE(file_exists("notes.txt.SAV"));

    ASSERT_EQ(pending_put(&pending, 'x', 1), 1);
    ASSERT_EQ(pending_flush(&pending, &cur_pos(kCurrent)), 1);
    ASSERT_EQ(save_file(&editor().view), 1);  // "Write and continue"
    save_unsaved_files(SIGHUP);
    EXPECT_FALSE(file_exists("notes.txt.SAV"));

    ASSERT_EQ(pending_put(&pending, 'y', 1), 1);
    ASSERT_EQ(pending_flush(&pending, &cur_pos(kCurrent)), 1);
    set_view_window(editor().view, nullptr);  // the loop has ended (file abandoned)
    save_unsaved_files(SIGHUP);
    EXPECT_FALSE(file_exists("notes.txt.SAV"));
}

// The editor in a child process on a pty: text typed, then SIGTERM.
TEST_F(RescueTest, SigtermWritesSavBeforeTheProgramEnds) {
    write_file("notes.txt", "alpha\r\n");
    setup().default_mode = 1;  // insert
    write_config();
    int master = -1, slave = -1;
    struct winsize ws {};
    ws.ws_row = 25;
    ws.ws_col = 80;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &ws), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(master);
        reset_units();
        keyboard_use_terminal();
        if (!term_begin_fds(slave, slave)) _exit(3);
        term_set_exit_hook(save_unsaved_files);
        if (!start_editor(nullptr)) _exit(4);
        FileSlot& slot = store_state().slots[0];
        std::snprintf(slot.path, sizeof slot.path, "%s", dir_.c_str());
        std::snprintf(slot.name, sizeof slot.name, "notes.txt");
        int16_t program_exit = 0;
        editing_loop(nullptr, &program_exit);
        _exit(5);  // the loop never ends by itself here
    }
    close(slave);
    std::string seen;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    const auto read_until = [&](const char* text) {
        while (seen.find(text) == std::string::npos &&
               std::chrono::steady_clock::now() < deadline) {
            struct pollfd p = {master, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            char buf[4096];
            const ssize_t n = read(master, buf, sizeof buf);
            if (n <= 0) break;
            seen.append(buf, static_cast<size_t>(n));
        }
    };
    // Keys only once the edit window is up (raw mode on: nothing is dropped).
    read_until("notes.txt");
    // "xyz" typed, then alt-T: once "Graphics" is on the screen the typed
    // characters have been read.
    const char keys[] = "xyz\x1bt";
    ASSERT_EQ(write(master, keys, sizeof keys - 1), static_cast<ssize_t>(sizeof keys - 1));
    read_until("Graphics");
    EXPECT_NE(seen.find("Graphics"), std::string::npos)
        << seen.size() << " bytes: " << seen.substr(0, 300);
    kill(child, SIGTERM);
    int status = 0;
    // Keep reading so that the child's last frames never block it.
    for (;;) {
        const pid_t r = waitpid(child, &status, WNOHANG);
        if (r == child) break;
        struct pollfd p = {master, POLLIN, 0};
        if (poll(&p, 1, 50) > 0) {
            char buf[4096];
            if (read(master, buf, sizeof buf) <= 0) {
                waitpid(child, &status, 0);
                break;
            }
        }
    }
    close(master);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << status;
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_EQ(read_file("notes.txt.SAV"), "xyzalpha\r\n");
    EXPECT_EQ(read_file("notes.txt"), "alpha\r\n");
}

}  // namespace
