// TOQ.CFG: reading it whole, short, damaged or missing, and writing it.
#include "config/config_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "app/reset.h"
#include "platform/files.h"
#include "platform/report.h"
#include "platform/screen.h"
#include "platform/self_path.h"
#include "settings/setup_values.h"
#include "ui/help.h"
#include "ui/video.h"
#include "ui/window.h"

namespace {

// Each test gets a directory of its own under /tmp, named by TOQ, so whatever the program reads or
// saves there belongs to that test. The units are reset before and after, so settings and reported
// errors do not carry over.
class ConfigFileTest : public ::testing::Test {
   protected:
    void SetUp() override {
        reset_all_units();
        // mkdtemp writes the unique name over the X's, so this must be a writable array. The
        // result points into it and is copied into dir before the array goes out of scope.
        char tmpl[] = "/tmp/toqcfgXXXXXX";
        dir = mkdtemp(tmpl);
        setenv("TOQ", dir.c_str(), 1);  // no trailing "/": one is added
        compute_program_dir();
        video_init();
    }
    void TearDown() override {
        // rmdir removes only an empty directory, so the file has to go first.
        std::remove(path().c_str());
        rmdir(dir.c_str());
        unsetenv("TOQ");
        reset_all_units();
    }
    std::string path() const { return dir + "/TOQ.CFG"; }
    int dir_entries() const {
        int n = 0;
        for (const auto& e : std::filesystem::directory_iterator(dir)) n += e.exists();
        return n;
    }
    std::string contents() const {
        std::ifstream in(path(), std::ios::binary);
        // A default-made iterator marks the end of the stream. A missing file gives an empty
        // string, not an error.
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // The unnamed stream is closed at the end of the statement, so the bytes are in the file
    // before the next call reads it.
    void write(const std::string& bytes) const { std::ofstream(path(), std::ios::binary) << bytes; }

    std::string dir;
};

TEST_F(ConfigFileTest, ProgramDirFromTheEnvironmentGetsItsSlash) {
    EXPECT_EQ(std::string(program_dir()), dir + "/");
}

TEST_F(ConfigFileTest, SaveAndLoadRoundTripByteForByte) {
    setup().reserved_30 = 0x1234;
    // 60000 is too large for a signed 16-bit number and must still come back unchanged.
    setup().right_margin = 60000;
    setup().macros[39][0] = 0xB1;
    std::memcpy(setup().programs[5].prompt, "build", 6);
    // The count takes in the closing 0: nine characters and one more, as with the 6 for "build".
    std::memcpy(setup().swap_path, "/var/tmp/", 10);
    save_setup(nullptr);
    EXPECT_TRUE(report_state().errors.empty());
    std::string saved = contents();
    // Two leading bytes, 0x93 0x01, and then 1652 bytes of settings laid out as they are in
    // memory.
    ASSERT_EQ(saved.size(), 1654u);
    EXPECT_EQ(saved.substr(0, 2), std::string("\x93\x01", 2));
    EXPECT_EQ(std::memcmp(saved.data() + 2, &setup(), sizeof(SetupValues)), 0);

    SetupValues before = setup();
    // The block is cleared between the two halves, so only the file can bring the values back.
    reset_setup();
    read_setup_file();
    EXPECT_TRUE(report_state().errors.empty());
    EXPECT_EQ(std::memcmp(&before, &setup(), sizeof before), 0);
}

TEST_F(ConfigFileTest, DamagedFilesKeepTheProgramRunning) {
    // The leading pair with nothing after it is an error, but one 16-bit value after it is enough
    // for a silent read. The explicit lengths keep the zero byte in "\x07\x00", which would
    // otherwise end the string.
    struct Case {
        std::string bytes;
        const char* message;  // nullptr: read without a message
    } cases[] = {
        {"", "error reading TOQ.CFG"},
        {"\x93", "error reading TOQ.CFG"},
        {std::string("\x92\x01", 2) + std::string(1652, 'x'),
         "Old TOQ.CFG is incompatable. Use Setup to make a new one."},
        {std::string("\x93\x01", 2), "error reading TOQ.CFG"},
        {std::string("\x93\x01", 2) + std::string("\x07\x00", 2), nullptr},
    };
    // The checks after the loop look at what the last case left in the settings, so the short file
    // has to stay last: its bytes 07 00 are 7, low byte first.
    for (const Case& c : cases) {
        reset_setup();
        reset_report();
        write(c.bytes);
        read_setup_file();
        if (c.message) {
            ASSERT_EQ(report_state().errors.size(), 1u) << c.message;
            EXPECT_EQ(report_state().errors[0], c.message);
        } else {
            EXPECT_TRUE(report_state().errors.empty());
        }
    }
    // The short file filled the block from its start only.
    EXPECT_EQ(setup().reserved_2, 7);
    EXPECT_EQ(setup().default_mode, setup_defaults().default_mode);

    std::remove(path().c_str());
    reset_report();
    read_setup_file();
    EXPECT_EQ(report_state().errors, std::vector<std::string>{"Can't open TOQ.CFG"});
}

// Tab stops from the file are kept while they ascend and stay within column
// 1000; from the first bad one the built-in stops past the last good one
// follow, so a damaged table can neither stall a tab nor leave tabs without
// stops.
TEST_F(ConfigFileTest, ADamagedTabStopTableIsMendedWhereItGoesWrong) {
    std::vector<uint16_t> forty;  // a whole table, every 25 columns up to 1000
    for (int i = 1; i <= kTabStops; ++i) forty.push_back(static_cast<uint16_t>(25 * i));
    // The good stops, then the built-in ones past the last of them.
    auto mended = [](std::vector<uint16_t> good) {
        // For {4, 12} this is 12, so built-in stops up to 12 are passed over and 17 is the next
        // one taken. With no good stop it is 0 and the built-in table is used from its start.
        const uint16_t last = good.empty() ? 0 : good.back();
        for (const uint16_t stop : setup_defaults().tab_stops) {
            if (stop > last && good.size() < kTabStops) good.push_back(stop);
        }
        return good;
    };
    // In the first case 60000 is too far right, and the 20 after it is dropped as well although it
    // lies past 12. In the second the repeated 30 is bad, because equal stops do not ascend. After
    // 200 and 1000 there is no built-in stop further right to add.
    struct Case {
        std::vector<uint16_t> stops, read;
    } cases[] = {
        {{4, 12, 60000, 20}, mended({4, 12})},
        {{5, 30, 30, 31}, mended({5, 30})},
        {{50, 10, 90}, mended({50})},
        {{60000}, mended({})},
        {{200, 1000, 1001}, {200, 1000}},
        {{3, 5, 0, 2, 1}, {3, 5, 0, 2, 1}},  // the 0 ends the table: nothing after it counts
        {forty, forty},
    };
    // These two lines check the helper itself, since most of the expected tables rest on it.
    EXPECT_EQ(mended({4, 12}).size(), static_cast<size_t>(kTabStops));
    EXPECT_EQ(mended({4, 12})[2], 17);
    for (const Case& c : cases) {
        SetupValues values = setup_defaults();
        // Clearing first leaves a 0 after the copied stops, which ends the table; otherwise the
        // built-in stops would follow them in the file.
        std::memset(values.tab_stops, 0, sizeof values.tab_stops);
        std::copy(c.stops.begin(), c.stops.end(), values.tab_stops);
        uint8_t image[kConfigFileBytes];
        // The image is built from a local copy, so the bad stops reach the live settings only by
        // way of read_setup_file.
        setup_file_image(values, image);
        write(std::string(reinterpret_cast<char*>(image), sizeof image));
        reset_setup();
        read_setup_file();
        std::vector<uint16_t> want = c.read;
        // Padding with zeros makes the comparison cover the unused entries too.
        want.resize(kTabStops, 0);
        EXPECT_EQ(std::vector<uint16_t>(std::begin(setup().tab_stops), std::end(setup().tab_stops)),
                  want)
            << testing::PrintToString(c.stops);
    }
}

TEST_F(ConfigFileTest, UnwritableFileReportsMessageFive) {
    // Only the variable changes; dir still names the test's own directory, which TearDown removes.
    setenv("TOQ", "/nonexistent-dir-for-toq", 1);
    compute_program_dir();
    save_setup(nullptr);
    EXPECT_EQ(report_state().errors, std::vector<std::string>{"error writing TOQ.CFG file"});
}

TEST_F(ConfigFileTest, AFailedSaveLeavesTheOldFileWhole) {
    // A full-sized file with a body unlike the current settings, so that even a partly overwritten
    // one would differ.
    const std::string old = std::string("\x93\x01", 2) + std::string(1652, 'o');
    write(old);
    // The first write piece of the save fails, as on a full disk.
    files_fail_io_after(1);
    save_setup(nullptr);
    files_fail_io_after(0);
    EXPECT_EQ(report_state().errors, std::vector<std::string>{"error writing TOQ.CFG file"});
    EXPECT_EQ(contents(), old);
    // The one entry is TOQ.CFG itself.
    EXPECT_EQ(dir_entries(), 1);  // no new file left beside it
}

TEST_F(ConfigFileTest, OnlyARegularFileIsReadAndNothingWaits) {
    ASSERT_EQ(mkfifo(path().c_str(), 0600), 0);  // a read would wait for a writer
    read_setup_file();
    EXPECT_EQ(report_state().errors,
              std::vector<std::string>{"Can't open TOQ.CFG: Not a regular file"});
    std::remove(path().c_str());
    // Opening a directory for reading can succeed on Linux and fail only at the first read, so
    // this case needs the check of the file type as well.
    ASSERT_EQ(mkdir(path().c_str(), 0700), 0);
    reset_report();
    read_setup_file();
    EXPECT_EQ(report_state().errors,
              std::vector<std::string>{"Can't open TOQ.CFG: Not a regular file"});
    rmdir(path().c_str());
}

// A read-only file system (root only: it mounts one) holds a TOQ.CFG that
// is read without a word and a TOQ.HLP that opens; saving there fails with
// one message and keeps the file.
TEST_F(ConfigFileTest, AReadOnlyProgramDirectoryIsReadAndKeptOnSave) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to mount a read-only tmpfs";
    const std::string mnt = dir + "/ro";
    ASSERT_EQ(mkdir(mnt.c_str(), 0755), 0);
    // Root is not held back by permission bits, so chmod could not make the directory unwritable.
    // It is mounted writable first, to put the two files in, and made read-only afterwards.
    if (mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=64k") != 0) GTEST_SKIP() << "mount refused";
    setup().right_margin = 77;
    std::string bytes(kConfigFileBytes, '\0');
    setup_file_image(setup(), reinterpret_cast<uint8_t*>(bytes.data()));
    // Both streams close at the end of their statements; a file still open for writing would make
    // the read-only remount fail.
    std::ofstream(mnt + "/TOQ.CFG", std::ios::binary) << bytes;
    std::ofstream(mnt + "/TOQ.HLP", std::ios::binary) << std::string(kHelpIndexBytes, '\0');
    ASSERT_EQ(mount("tmpfs", mnt.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=64k"), 0);
    setenv("TOQ", mnt.c_str(), 1);
    compute_program_dir();
    reset_setup();
    read_setup_file();
    EXPECT_TRUE(report_state().errors.empty());
    EXPECT_EQ(setup().right_margin, 77);
    reset_help();
    set_help_directory(program_dir());
    EXPECT_TRUE(open_help_file());
    // An open file would keep the file system busy and umount would fail.
    close_help_file();
    save_setup(nullptr);
    EXPECT_EQ(report_state().errors, std::vector<std::string>{"error writing TOQ.CFG file"});
    // A mount point cannot be removed while it is in use, and TearDown can remove dir only once
    // this one is gone.
    umount(mnt.c_str());
    rmdir(mnt.c_str());
}

// Without TOQ: each user's TOQ.CFG under XDG_CONFIG_HOME or HOME, the
// shared one in the program directory (here the test program's, which the
// build gave a TOQ.CFG and TOQ.HLP), the environment put back afterwards.
class UserConfigTest : public ::testing::Test {
   protected:
    void SetUp() override {
        for (const char* name : kNames) {
            const char* v = std::getenv(name);
            // The value is copied because later setenv calls may invalidate the pointer. An unset
            // variable is kept apart from an empty one, so each can be restored as it was.
            saved_.emplace_back(v ? std::optional<std::string>(v) : std::nullopt);
        }
        char tmpl[] = "/tmp/toqusrXXXXXX";
        dir = mkdtemp(tmpl);
        unsetenv("TOQ");
        unsetenv("XDG_CONFIG_HOME");
        // With HOME in the temporary directory, no test reads or writes the real user's settings.
        // Each test calls compute_program_dir itself, after setting its own variables.
        setenv("HOME", dir.c_str(), 1);
        reset_all_units();
        video_init();
    }
    void TearDown() override {
        // saved_ was filled in the order of kNames, so one index serves both.
        for (size_t i = 0; i < std::size(kNames); ++i) {
            if (saved_[i]) {
                setenv(kNames[i], saved_[i]->c_str(), 1);
            } else {
                unsetenv(kNames[i]);
            }
        }
        // Tests build nested directories here, which rmdir would refuse.
        std::filesystem::remove_all(dir);
        reset_all_units();
    }
    // A null value unsets the variable, as setenv must not be given a null pointer.
    static void set(const char* name, const char* value) {
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    static std::string exe_dir() {
        char d[kPathMax];
        executable_directory(d, sizeof d);
        return d;
    }
    // The name is added without a "/", so exe_dir() has to end with one.
    static std::string shared_config() { return read_all(exe_dir() + "TOQ.CFG"); }
    static std::string read_all(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    static unsigned mode_of(const std::string& path) {
        struct stat st {};
        // The mask drops the file type and keeps the permission bits. A path that cannot be
        // examined gives 0, which matches none of the expected modes.
        return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
    }

    static constexpr const char* kNames[] = {"TOQ", "XDG_CONFIG_HOME", "HOME"};
    std::vector<std::optional<std::string>> saved_;
    std::string dir;
};

TEST_F(UserConfigTest, TheEnvironmentChoosesTheDirectories) {
    // A TOQ that is not empty decides alone, and there is then no user directory. Otherwise an
    // absolute XDG_CONFIG_HOME comes first and HOME's .config second; with neither, the user
    // directory is empty while the program directory is still the executable's.
    struct Case {
        const char *toq, *xdg, *home;
        const char *program, *user;  // nullptr program: the executable's directory
    } cases[] = {
        {nullptr, "/x/cfg", "/h", nullptr, "/x/cfg/toq/"},
        {nullptr, "/x/cfg/", "/h", nullptr, "/x/cfg/toq/"},
        {nullptr, "relative/cfg", "/h", nullptr, "/h/.config/toq/"},  // not a base directory
        {nullptr, "", "/h/", nullptr, "/h/.config/toq/"},
        {nullptr, nullptr, "", nullptr, ""},
        {nullptr, nullptr, nullptr, nullptr, ""},
        {"", nullptr, "/h", nullptr, "/h/.config/toq/"},  // an empty TOQ names nothing
        {"/t", "/x", "/h", "/t/", ""},
        {"/t/", nullptr, nullptr, "/t/", ""},
    };
    for (const Case& c : cases) {
        set("TOQ", c.toq);
        set("XDG_CONFIG_HOME", c.xdg);
        set("HOME", c.home);
        compute_program_dir();
        const std::string label = std::string(c.toq ? c.toq : "-") + " " + (c.xdg ? c.xdg : "-") +
                                  " " + (c.home ? c.home : "-");
        EXPECT_EQ(program_dir(), c.program ? c.program : exe_dir()) << label;
        // With a std::string on one side the text is compared; two char pointers would be compared
        // by address.
        EXPECT_EQ(user_config_dir(), std::string(c.user)) << label;
        // Saving goes to the program directory only when TOQ names one; otherwise it goes to the
        // user directory, even if that is empty.
        EXPECT_EQ(setup_save_dir(), std::string(c.toq && c.toq[0] ? c.program : c.user)) << label;
    }
}

TEST_F(UserConfigTest, TheUsersFileIsReadWhenThereAndTheSharedOneOtherwise) {
    compute_program_dir();
    ASSERT_EQ(user_config_dir(), dir + "/.config/toq/");
    // The user's directory has a name by now but no file, so reading falls back to the shared one.
    EXPECT_EQ(setup_read_dir(), exe_dir());
    read_setup_file();
    EXPECT_TRUE(report_state().errors.empty());  // the build's shared file

    std::filesystem::create_directories(dir + "/.config/toq");
    SetupValues mine = setup_defaults();
    mine.right_margin = 77;
    std::string bytes(kConfigFileBytes, '\0');
    setup_file_image(mine, reinterpret_cast<uint8_t*>(bytes.data()));
    std::ofstream(dir + "/.config/toq/TOQ.CFG", std::ios::binary) << bytes;
    // The answer changes without another compute_program_dir: the file is looked for at the time
    // of the call.
    EXPECT_EQ(setup_read_dir(), dir + "/.config/toq/");
    read_setup_file();
    EXPECT_EQ(setup().right_margin, 77);

    // With TOQ set the user's file is not looked at.
    setenv("TOQ", dir.c_str(), 1);
    // The user's file is further down, in .config/toq, so dir itself has no TOQ.CFG. The error
    // shows that neither the user's file nor the shared one steps in.
    compute_program_dir();
    reset_setup();
    read_setup_file();
    EXPECT_EQ(report_state().errors, std::vector<std::string>{"Can't open TOQ.CFG"});
    EXPECT_EQ(setup().right_margin, setup_defaults().right_margin);
}

// The first save makes the missing directories private and leaves those
// that were there as they were; the shared file is never written.
TEST_F(UserConfigTest, SavingMakesTheUsersDirectoryPrivate) {
    const std::string before = shared_config();
    // Without this check a missing shared file would read as empty both times and the last
    // comparison would prove nothing.
    ASSERT_EQ(before.size(), static_cast<size_t>(kConfigFileBytes));
    // mkdtemp makes the directory 0700, the same mode the save gives to new ones. 0755 makes it
    // visible if the save changes a directory that was already there.
    ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
    // Neither a nor b exists, so the save has three levels to make, toq included.
    setenv("XDG_CONFIG_HOME", (dir + "/a/b").c_str(), 1);
    compute_program_dir();
    setup().right_margin = 70;
    save_setup(nullptr);
    EXPECT_TRUE(report_state().errors.empty());
    EXPECT_EQ(mode_of(dir), 0755u);
    for (const char* sub : {"/a", "/a/b", "/a/b/toq"}) EXPECT_EQ(mode_of(dir + sub), 0700u) << sub;
    EXPECT_EQ(read_all(dir + "/a/b/toq/TOQ.CFG").size(), static_cast<size_t>(kConfigFileBytes));
    EXPECT_EQ(shared_config(), before);

    reset_setup();
    read_setup_file();
    EXPECT_EQ(setup().right_margin, 70);
    // A second save finds the directory there.
    save_setup(nullptr);
    EXPECT_TRUE(report_state().errors.empty());
}

TEST_F(UserConfigTest, NoPlaceToSaveSaysWhyAndWritesNothing) {
    const std::string before = shared_config();
    // A plain file stands where a directory is needed, first as the base directory itself and then
    // as a parent of it.
    std::ofstream(dir + "/file") << "x";
    struct Case {
        std::string xdg;  // "" unset
        const char* home;
        const char* message;
    } cases[] = {
        {dir + "/file", nullptr, "error writing TOQ.CFG file: Invalid path"},
        {dir + "/file/below", nullptr, "error writing TOQ.CFG file: Invalid path"},
        {"", nullptr, "error writing TOQ.CFG file: HOME is not set"},
        {"", "", "error writing TOQ.CFG file: HOME is not set"},
    };
    for (const Case& c : cases) {
        set("XDG_CONFIG_HOME", c.xdg.empty() ? nullptr : c.xdg.c_str());
        set("HOME", c.home);
        compute_program_dir();
        // The report is cleared for each case, as the comparison expects exactly one message.
        reset_report();
        save_setup(nullptr);
        EXPECT_EQ(report_state().errors, std::vector<std::string>{c.message}) << c.xdg;
    }
    // The file in the way must be neither replaced nor written to.
    EXPECT_EQ(read_all(dir + "/file"), "x");
    EXPECT_EQ(shared_config(), before);
}

}  // namespace
