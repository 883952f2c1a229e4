// The program installed into a scratch prefix and run from elsewhere: its
// files under share/toq, the user's own TOQ.CFG saved and read back under
// HOME, and with TOQ set nothing but that directory used.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "settings/setup_values.h"
#include "vterm_session.h"

namespace {

using namespace e2e;

std::string defaults_file() {
    return settings_image(setup_defaults());
}

bool install_into(const std::string& prefix) {
    const std::string cmd = std::string("'") + TOQ_CMAKE_COMMAND + "' --install '" +
                            TOQ_TEST_PROGRAM_DIR + "' --prefix '" + prefix + "' >/dev/null";
    return std::system(cmd.c_str()) == 0;
}

unsigned mode_of(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// From the main menu: the setup menu, "make BAK files" switched, "save setup
// values", back to the main menu. The save leaves the screen as it was, so
// the main menu coming back after it is what says the file is written.
void switch_bak_and_save(VtermSession& s, const std::string& saved) {
    ASSERT_TRUE(send(s, "3"));
    ASSERT_TRUE(wait_for_text(s, "SET UP")) << dump(s);
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(send_key(s, VTERM_KEY_DOWN));
    ASSERT_TRUE(send_key(s, VTERM_KEY_ENTER));
    ASSERT_TRUE(wait_for_text(s, "make BAK files    no ")) << dump(s);
    ASSERT_TRUE(send_key(s, VTERM_KEY_END));
    ASSERT_TRUE(send_key(s, VTERM_KEY_ENTER));
    ASSERT_TRUE(send_key(s, VTERM_KEY_ESCAPE));
    ASSERT_TRUE(wait_for_text(s, "6. Exit TOQ")) << dump(s);
    ASSERT_EQ(read_file(saved).size(), 1654u) << dump(s);
}

TEST(InstallE2e, RunsFromAnywhereWithItsHelpAndTheUsersOwnSettings) {
    TempDir prefix, home, work, toq_dir;
    ASSERT_TRUE(install_into(prefix.path));
    const std::string binary = prefix.path + "/bin/toq";
    const std::string share = prefix.path + "/share/toq";
    const std::string built = TOQ_BINARY;
    EXPECT_EQ(mode_of(binary) & 0111, 0111u);
    EXPECT_EQ(read_file(share + "/TOQ.CFG"), defaults_file());
    EXPECT_EQ(read_file(share + "/TOQ.HLP"),
              read_file(built.substr(0, built.rfind('/')) + "/TOQ.HLP"));
    EXPECT_NE(read_file(prefix.path + "/share/man/man1/toq.1").find(".TH TOQ 1"),
              std::string::npos);

    auto env = base_env();  // no TOQ, no XDG_CONFIG_HOME
    set_env(env, "HOME", home.path);
    const std::string mine = home.path + "/.config/toq/TOQ.CFG";
    {
        VtermSession s;
        ASSERT_TRUE(start(s, {binary}, env, 25, 80, work.path));
        ASSERT_TRUE(wait_for_text(s, "6. Exit TOQ")) << dump(s);
        EXPECT_EQ(screen_text(s).find("ERROR"), std::string::npos) << dump(s);
        ASSERT_TRUE(send(s, "5"));  // the main menu's help, from share/toq/TOQ.HLP
        ASSERT_TRUE(wait_for_text(s, "Print a file: print a file on the")) << dump(s);
        ASSERT_TRUE(send(s, "5"));
        switch_bak_and_save(s, mine);
        ASSERT_TRUE(send(s, "6"));
        EXPECT_EQ(wait_exit(s), 0);
    }
    SetupValues v;
    std::memcpy(&v, read_file(mine).data() + 2, sizeof v);
    EXPECT_EQ(v.make_bak, 0);
    EXPECT_EQ(mode_of(home.path + "/.config"), 0700u);
    EXPECT_EQ(mode_of(home.path + "/.config/toq"), 0700u);
    EXPECT_EQ(read_file(share + "/TOQ.CFG"), defaults_file());
    {
        VtermSession s;
        ASSERT_TRUE(start(s, {binary}, env, 25, 80, work.path));
        ASSERT_TRUE(wait_for_text(s, "6. Exit TOQ")) << dump(s);
        ASSERT_TRUE(send(s, "3"));
        ASSERT_TRUE(wait_for_text(s, "make BAK files    no ")) << dump(s);
        ASSERT_TRUE(send_key(s, VTERM_KEY_ESCAPE));
        ASSERT_TRUE(wait_for_text(s, "6. Exit TOQ")) << dump(s);
        ASSERT_TRUE(send(s, "6"));
        EXPECT_EQ(wait_exit(s), 0);
    }

    // TOQ names an empty directory: neither the user's file nor the shared
    // one is read, and the save goes there alone.
    const std::string before = read_file(mine);
    set_env(env, "TOQ", toq_dir.path);
    {
        VtermSession s;
        ASSERT_TRUE(start(s, {binary}, env, 25, 80, work.path));
        ASSERT_TRUE(wait_for_text(s, "Can't open TOQ.CFG")) << dump(s);
        ASSERT_TRUE(send(s, " "));
        ASSERT_TRUE(wait_for_text(s, "6. Exit TOQ")) << dump(s);
        switch_bak_and_save(s, toq_dir.path + "/TOQ.CFG");
        ASSERT_TRUE(send(s, "6"));
        EXPECT_EQ(wait_exit(s), 0);
    }
    EXPECT_EQ(read_file(mine), before);
    EXPECT_EQ(read_file(share + "/TOQ.CFG"), defaults_file());
    EXPECT_TRUE(std::filesystem::is_empty(work.path));
}

}  // namespace
