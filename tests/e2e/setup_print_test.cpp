// The real binary in tmux: a first start on the TOQ.CFG the build puts
// beside it, printing a file to TOQ_PRINTER from the main menu, and settings
// and a colour changed in Setup, saved, and seen again after a restart.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>

#include "settings/setup_values.h"
#include "tmux_session.h"
#include "vterm_session.h"

namespace {

using namespace e2e;

std::string defaults_file() {
    return settings_image(setup_defaults());
}

bool start_toq(TmuxSession& t, const TempDir& dir, bool with_toq_dir) {
    auto env = base_env();
    set_env(env, "HOME", dir.path);
    set_env(env, "TOQ_PRINTER", dir.path + "/out.prn");
    if (with_toq_dir) set_env(env, "TOQ", dir.path);
    return start(t, TOQ_BINARY, env, 25, 80, dir.path);
}

TEST(SetupE2e, TheBuildPutsTheBuiltInSettingsBesideTheProgram) {
    const std::string tool = std::string(TOQ_TEST_PROGRAM_DIR) + "/toq_make_config";
    // (It holds the built-in values unless someone saved a setup there since.)
    const std::string beside = std::string(TOQ_BINARY);
    const std::string built = read_file(beside.substr(0, beside.rfind('/')) + "/TOQ.CFG");
    EXPECT_EQ(built.size(), 1654u);
    EXPECT_EQ(built.substr(0, 2), defaults_file().substr(0, 2));

    TempDir dir;
    // Where there is none, the tool writes the built-in values.
    EXPECT_EQ(std::system((tool + " " + dir.path + "/TOQ.CFG").c_str()), 0);
    EXPECT_EQ(read_file(dir.path + "/TOQ.CFG"), defaults_file());
    // The tool never writes over a saved setup.
    write_file(dir.path + "/TOQ.CFG", "mine");
    EXPECT_EQ(std::system((tool + " " + dir.path + "/TOQ.CFG").c_str()), 0);
    EXPECT_EQ(read_file(dir.path + "/TOQ.CFG"), "mine");

    // A first start without TOQ goes straight to the main menu.
    TmuxSession t;
    ASSERT_TRUE(start_toq(t, dir, false)) << t.error;
    ASSERT_TRUE(wait_for_text(t, "6. Exit TOQ")) << capture(t);
    EXPECT_EQ(capture(t).find("ERROR"), std::string::npos) << capture(t);

    // A program directory without TOQ.CFG still says so.
    TmuxSession u;
    std::remove((dir.path + "/TOQ.CFG").c_str());
    ASSERT_TRUE(start_toq(u, dir, true)) << u.error;
    ASSERT_TRUE(wait_for_text(u, "Can't open TOQ.CFG")) << capture(u);
}

TEST(SetupE2e, PrintThenChangeSettingsSaveAndSeeThemAfterARestart) {
    TempDir dir;
    write_file(dir.path + "/TOQ.CFG", defaults_file());
    write_file(dir.path + "/p.txt", "one\r\ntwo\r\n");

    TmuxSession t;
    ASSERT_TRUE(start_toq(t, dir, true)) << t.error;
    ASSERT_TRUE(wait_for_text(t, "6. Exit TOQ")) << capture(t);

    // Print a file: the chooser, the parameters, PgDn.
    ASSERT_TRUE(send_keys(t, {"2"}));
    ASSERT_TRUE(wait_for_text(t, "Print File")) << capture(t);
    ASSERT_TRUE(send_text(t, "p.txt"));
    ASSERT_TRUE(send_keys(t, {"Enter"}));
    ASSERT_TRUE(wait_for_text(t, "Print Parameters")) << capture(t);
    ASSERT_TRUE(send_keys(t, {"NPage"}));
    ASSERT_TRUE(wait_for_text(t, "6. Exit TOQ")) << capture(t);
    std::string header = "Listing of: p.txt";
    header += std::string(71 - header.size(), ' ') + "Page   1";
    const std::string margin(10, ' ');
    const std::regex when("[0-9]{2}/[0-9]{2}/[0-9]{2}  [0-9]{2}:[0-9]{2}:[0-9]{2}");
    EXPECT_EQ(std::regex_replace(read_file(dir.path + "/out.prn"), when, "<when>"),
              "\x0f\n\r\n\r\n\r" + header + "\n\r<when>\n\r\n\r" + margin + "    1  one\n\r" +
                  margin + "    2  two\n\r\x12\x0c");

    // Setup: make BAK files off, word wrap on, right margin 70, the Main
    // edit background one colour on; then save setup values.
    ASSERT_TRUE(send_keys(t, {"3"}));
    ASSERT_TRUE(wait_for_text(t, "SET UP")) << capture(t);
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(send_keys(t, {"Down"}));
    ASSERT_TRUE(send_keys(t, {"Enter"}));
    ASSERT_TRUE(wait_for_text(t, "make BAK files    no ")) << capture(t);
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(send_keys(t, {"Down"}));
    ASSERT_TRUE(send_keys(t, {"Enter", "Down", "Enter"}));
    ASSERT_TRUE(send_text(t, "70"));
    ASSERT_TRUE(send_keys(t, {"Enter"}));
    ASSERT_TRUE(wait_for_text(t, "right margin      70")) << capture(t);
    ASSERT_TRUE(send_keys(t, {"Home"}));
    for (int i = 0; i < 14; ++i) ASSERT_TRUE(send_keys(t, {"Down"}));
    ASSERT_TRUE(send_keys(t, {"Enter"}));
    ASSERT_TRUE(wait_for_text(t, "- Instructions -")) << capture(t);
    ASSERT_TRUE(send_keys(t, {"Space", "Escape"}));
    ASSERT_TRUE(wait_for_text(t, "<Esc> to exit Setup")) << capture(t);
    ASSERT_TRUE(send_keys(t, {"End", "Enter", "Escape"}));
    ASSERT_TRUE(wait_for_text(t, "6. Exit TOQ")) << capture(t);
    ASSERT_TRUE(send_keys(t, {"6"}));
    EXPECT_EQ(wait_exit(t), 0);

    const std::string saved = read_file(dir.path + "/TOQ.CFG");
    ASSERT_EQ(saved.size(), 1654u);
    SetupValues v;
    std::memcpy(&v, saved.data() + 2, sizeof v);
    EXPECT_EQ(v.make_bak, 0);
    EXPECT_EQ(v.word_wrap, 1);
    EXPECT_EQ(v.right_margin, 70);
    EXPECT_EQ(v.colours[0][kBackground], 2);

    TmuxSession again;
    ASSERT_TRUE(start_toq(again, dir, true)) << again.error;
    ASSERT_TRUE(wait_for_text(again, "6. Exit TOQ")) << capture(again);
    ASSERT_TRUE(send_keys(again, {"3"}));
    ASSERT_TRUE(wait_for_text(again, "right margin      70")) << capture(again);
    const std::string menu = capture(again);
    EXPECT_NE(menu.find("make BAK files    no "), std::string::npos) << menu;
    EXPECT_NE(menu.find("word wrap         on "), std::string::npos) << menu;
}

}  // namespace
