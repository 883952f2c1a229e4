// Saves on a real file system: the mode, the group and the links kept, the
// old text or the new one whole whatever fails (injected faults, a full
// tmpfs, a file-size limit), read-only files and locked directories.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/report.h"
#include "settings/setup_values.h"
#include "store/save.h"
#include "store_fixture.h"
#include "store_model.h"

namespace {

namespace fs = std::filesystem;

class Disk : public StoreTest {
   protected:
    // Names in the directory other than the ones expected (scratch files left over).
    std::vector<std::string> names_in(const std::string& dir) {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
    mode_t mode_of(const std::string& name) {
        struct stat st;
        return ::stat((dir_ + name).c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
    }
};

// A script keeps its executable bit, a link keeps pointing at its target,
// which gets the text, and hard links keep sharing it; the backup holds the
// old text when asked for, and no scratch file stays behind.
TEST_F(Disk, SavingKeepsModeSymbolicLinksAndHardLinks) {
    struct Case {
        const char* name;
        const char* edited;  // the name loaded and saved
        const char* shares;  // another name that must show the new text
    };
    const Case cases[] = {
        {"executable script", "run.sh", "run.sh"},
        {"symbolic link", "link.txt", "sub/target.txt"},
        {"hard link", "one.txt", "two.txt"},
    };
    for (const Case& c : cases) {
        for (int make_bak : {0, 1}) {
            fs::remove_all(dir_);
            fs::create_directories(dir_ + "sub");
            ::setup().make_bak = static_cast<uint8_t>(make_bak);
            const std::string old_text = "#!/bin/sh\necho old\n";
            write_file(c.shares, old_text);
            ASSERT_EQ(chmod((dir_ + c.shares).c_str(), 0751), 0);
            // Another group where we may give one (root may; others keep theirs).
            const bool grouped =
                chown((dir_ + c.shares).c_str(), static_cast<uid_t>(-1), 65534) == 0;
            if (std::string(c.edited) != c.shares) {
                if (std::string(c.name) == "symbolic link") {
                    ASSERT_EQ(symlink("sub/target.txt", (dir_ + c.edited).c_str()), 0);
                } else {
                    ASSERT_EQ(link((dir_ + c.shares).c_str(), (dir_ + c.edited).c_str()), 0);
                }
            }
            ASSERT_EQ(open_file(c.edited), 1) << c.name;
            type("# new\n");
            reset_report();
            ASSERT_EQ(save_file(&view_), 1) << c.name;
            EXPECT_TRUE(report_state().errors.empty()) << c.name;
            const std::string want = "# new\n" + old_text;
            EXPECT_EQ(read_file(c.edited), want) << c.name;
            EXPECT_EQ(read_file(c.shares), want) << c.name;
            EXPECT_EQ(mode_of(c.edited), 0751u) << c.name;
            struct stat st;
            ASSERT_EQ(::stat((dir_ + c.edited).c_str(), &st), 0);
            if (grouped) {
                EXPECT_EQ(st.st_gid, 65534u) << c.name;
            }
            if (std::string(c.name) == "symbolic link") {
                EXPECT_TRUE(fs::is_symlink(dir_ + c.edited)) << c.name;
            }
            if (std::string(c.name) == "hard link") {
                EXPECT_EQ(fs::hard_link_count(dir_ + c.edited), 2u) << c.name;
            }
            const std::string bak = std::string(c.edited) + ".BAK";
            EXPECT_EQ(file_exists(bak), make_bak == 1) << c.name;
            if (make_bak) {
                EXPECT_EQ(read_file(bak), old_text) << c.name;
            }
            for (const std::string& n : names_in(dir_))
                EXPECT_NE(n.rfind(".toq-", 0), 0u) << c.name << ": " << n;
        }
    }
}

// A failing disk at every piece of a save (the copy aside included): the
// file holds the old text or the new one, never a mix or nothing, with or
// without backups, for a plain file and a file with two links.
TEST_F(Disk, AFailureHalfWayLeavesTheOldTextOrTheNew) {
    const std::string old_text = sized_lines(100000, "\r\n");
    for (bool linked : {false, true}) {
        for (int make_bak : {0, 1}) {
            ::setup().make_bak = static_cast<uint8_t>(make_bak);
            // Piece n fails, for every n until a save has no piece n.
            bool some_failed = false, untouched = false;
            for (int n = 1; n <= 80 && !untouched; ++n) {
                fs::remove_all(dir_);
                fs::create_directories(dir_);
                write_file("f.txt", old_text);
                if (linked) {
                    ASSERT_EQ(link((dir_ + "f.txt").c_str(), (dir_ + "g.txt").c_str()), 0);
                }
                ASSERT_EQ(open_file("f.txt"), 1);
                type("new ");
                reset_report();
                files_fail_io_after(n);
                int ok = save_file(&view_);
                untouched = files_state().fail_countdown > 0;
                files_fail_io_after(0);
                const std::string got = read_file("f.txt");
                const std::string where =
                    std::to_string(n) + (linked ? " linked" : "") + (make_bak ? " bak" : "");
                if (ok) {
                    EXPECT_EQ(got, "new " + old_text) << where;
                } else {
                    some_failed = true;
                    EXPECT_EQ(got, old_text) << where;
                    EXPECT_FALSE(report_state().errors.empty()) << where;
                }
                if (linked) {
                    EXPECT_EQ(read_file("g.txt"), got) << where;
                }
                EXPECT_EQ(text(), "new " + old_text) << where;  // the store keeps the text
                for (const std::string& name : names_in(dir_))
                    EXPECT_NE(name.rfind(".toq-", 0), 0u) << where << ": " << name;
            }
            EXPECT_TRUE(some_failed && untouched);
        }
    }
}

// A real file system that fills up: the new text does not fit beside the
// old one, and the old one stays whole (root only: it mounts a small tmpfs).
TEST_F(Disk, AFullFileSystemKeepsTheOldText) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to mount a small tmpfs";
    const std::string mnt = dir_ + "small/";
    fs::create_directories(mnt);
    if (mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=64k") != 0) GTEST_SKIP() << "mount refused";
    const std::string old_text = sized_lines(20000, "\r\n");
    for (bool linked : {false, true}) {
        for (int make_bak : {0, 1}) {
            for (const auto& e : fs::directory_iterator(mnt)) fs::remove_all(e.path());
            ::setup().make_bak = static_cast<uint8_t>(make_bak);
            write_file("small/f.txt", old_text);
            if (linked) {
                ASSERT_EQ(link((mnt + "f.txt").c_str(), (mnt + "g.txt").c_str()), 0);
            }
            ASSERT_EQ(open_file("small/f.txt"), 1);
            type(sized_lines(50000, "\r\n"));
            reset_report();
            EXPECT_EQ(save_file(&view_), 0) << linked << make_bak;
            EXPECT_EQ(read_file("small/f.txt"), old_text) << linked << make_bak;
            ASSERT_FALSE(report_state().errors.empty());
            EXPECT_EQ(report_state().errors[0], "Disk is full") << linked << make_bak;
        }
    }
    umount(mnt.c_str());
}

// A file-size limit (ulimit -f) is a failed write with its own message, and
// the old text stays.
TEST_F(Disk, AFileSizeLimitKeepsTheOldTextAndSaysWhy) {
    const std::string old_text = sized_lines(20000, "\r\n");
    write_file("f.txt", old_text);
    ASSERT_EQ(open_file("f.txt"), 1);
    type(sized_lines(30000, "\r\n"));
    ::setup().make_bak = 0;
    std::signal(SIGXFSZ, SIG_IGN);  // as the editor runs: the write fails instead
    struct rlimit small = {40000, RLIM_INFINITY}, old_limit;
    getrlimit(RLIMIT_FSIZE, &old_limit);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    reset_report();
    int ok = save_file(&view_);
    setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, SIG_DFL);
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(report_state().errors, std::vector<std::string>{"File too large"});
    EXPECT_EQ(read_file("f.txt"), old_text);
}

// Runs f in a child process as an ordinary user when we are root (who may
// write anything); its exit status is the result.
int as_ordinary_user(const std::function<int()>& f) {
    if (geteuid() != 0) return f();
    pid_t pid = fork();
    if (pid == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(100);
        _exit(f());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 101;
}

int g_offers = 0;
bool give_up(char*, char*) {
    ++g_offers;
    return false;
}

// A file we may read but not write opens for viewing and editing; its save
// fails with a clear message and offers "New Output File".
TEST_F(Disk, AReadOnlyFileOpensAndItsSaveIsRefused) {
    write_file("ro.txt", "look, don't touch\n");
    ASSERT_EQ(chmod((dir_ + "ro.txt").c_str(), 0444), 0);
    ASSERT_EQ(chmod(dir_.c_str(), 0777), 0);
    store_state().hooks.choose_output = give_up;
    int r = as_ordinary_user([&] {
        if (open_file("ro.txt") != 1 || text() != "look, don't touch\n") return 1;
        type("x");
        g_offers = 0;
        reset_report();
        if (save_file(&view_) != 0) return 2;
        if (report_state().errors != std::vector<std::string>{"Permission denied"}) return 3;
        return g_offers == 1 ? 0 : 4;
    });
    EXPECT_EQ(r, 0);
    EXPECT_EQ(read_file("ro.txt"), "look, don't touch\n");
    EXPECT_EQ(mode_of("ro.txt"), 0444u);
}

// A file of ours in a directory we may not write: no new file can go beside
// it, so it is rewritten in place, its old text kept meanwhile in $TMPDIR.
TEST_F(Disk, AFileInALockedDirectoryIsRewrittenInPlace) {
    ASSERT_EQ(chmod(dir_.c_str(), 0777), 0);
    int r = as_ordinary_user([&] {
        const std::string locked = dir_ + "locked", tmp = dir_ + "tmp";
        if (mkdir(locked.c_str(), 0755) != 0 || mkdir(tmp.c_str(), 0700) != 0) return 1;
        write_file("locked/w.txt", "old\n");
        if (chmod((locked + "/w.txt").c_str(), 0640) != 0 || chmod(locked.c_str(), 0555) != 0)
            return 2;
        setenv("TMPDIR", tmp.c_str(), 1);
        ::setup().make_bak = 0;
        if (open_file("locked/w.txt") != 1) return 3;
        type("new ");
        int ok = save_file(&view_);
        unsetenv("TMPDIR");
        if (!ok || read_file("locked/w.txt") != "new old\n") return 4;
        if (mode_of("locked/w.txt") != 0640) return 5;
        if (!names_in(tmp).empty()) return 6;  // the kept copy went when the save was whole
        return chmod(locked.c_str(), 0755) == 0 ? 0 : 7;
    });
    EXPECT_EQ(r, 0);
}

}  // namespace
