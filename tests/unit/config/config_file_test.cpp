#include "config/config_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/report.h"
#include "platform/screen.h"
#include "settings/setup_values.h"
#include "ui/video.h"
#include "ui/window.h"

namespace {

class ConfigFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/toqcfgXXXXXX";
        dir = mkdtemp(tmpl);
        setenv("TOQ", dir.c_str(), 1);  // no trailing "/": one is added
        compute_program_dir();
        reset_setup();
        reset_report();
        reset_screen();
        video_init();
        reset_windows();
    }
    void TearDown() override {
        std::remove(path().c_str());
        rmdir(dir.c_str());
        unsetenv("TOQ");
        reset_report();
        reset_setup();
    }
    std::string path() const { return dir + "/TOQ.CFG"; }
    std::string contents() const {
        std::ifstream in(path(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    void write(const std::string& bytes) const {
        std::ofstream(path(), std::ios::binary) << bytes;
    }

    std::string dir;
};

TEST_F(ConfigFileTest, ProgramDirFromTheEnvironmentGetsItsSlash) {
    EXPECT_EQ(std::string(program_dir()), dir + "/");
}

TEST_F(ConfigFileTest, SaveAndLoadRoundTripByteForByte) {
    setup().reserved_30 = 0x1234;
    setup().right_margin = 60000;
    setup().macros[39][0] = 0xB1;
    std::memcpy(setup().programs[5].prompt, "build", 6);
    std::memcpy(setup().swap_path, "/var/tmp/", 10);
    save_setup(nullptr);
    EXPECT_TRUE(report_state().errors.empty());
    std::string saved = contents();
    ASSERT_EQ(saved.size(), 1654u);
    EXPECT_EQ(saved.substr(0, 2), std::string("\x93\x01", 2));
    EXPECT_EQ(std::memcmp(saved.data() + 2, &setup(), sizeof(SetupValues)), 0);

    SetupValues before = setup();
    reset_setup();
    read_setup_file();
    EXPECT_TRUE(report_state().errors.empty());
    EXPECT_EQ(std::memcmp(&before, &setup(), sizeof before), 0);
}

TEST_F(ConfigFileTest, DamagedFilesKeepTheProgramRunning) {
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

TEST_F(ConfigFileTest, UnwritableFileReportsMessageFive) {
    setenv("TOQ", "/nonexistent-dir-for-toq", 1);
    compute_program_dir();
    save_setup(nullptr);
    EXPECT_EQ(report_state().errors, std::vector<std::string>{"error writing TOQ.CFG file"});
}

}  // namespace
