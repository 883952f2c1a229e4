// eXecute in libvterm: a user program writes on the editor's own screen, in
// cooked mode with the keyboard modes off, from the row under the
// "Processing" line; its output stays visible under the after-run menu, and
// "Continue editing" brings the editor's screen back whole.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "settings/setup_values.h"
#include "vterm_session.h"

namespace {

using namespace e2e;

// TOQ.CFG with one user program, "Build", the script at path.
void write_config(const std::string& dir, const std::string& path) {
    SetupValues v = setup_defaults();
    std::snprintf(v.programs[0].prompt, sizeof v.programs[0].prompt, "Build");
    std::snprintf(v.programs[0].path, sizeof v.programs[0].path, "%s", path.c_str());
    write_settings(dir, v);
}

// A word of `stty -a`, such as "icanon" (on) or "-icanon" (off).
bool stty_word(const std::string& stty, const std::string& word) {
    std::istringstream in(stty);
    std::string w;
    while (in >> w)
        if (w == word) return true;
    return false;
}

int row_of(const VtermSession& s, const std::string& text) {
    for (int r = 1; r <= s.rows; ++r)
        if (row_text(s, r).find(text) != std::string::npos) return r;
    return 0;
}

TEST(ExecuteE2e, TheProgramsOutputStaysUnderTheAfterRunMenu) {
    TempDir dir;
    const std::string script = dir.path + "/build.sh";
    ASSERT_LT(script.size(), sizeof(UserProgram::path)) << script;
    // The terminal's settings go to a file, then two lines of output.
    write_file(script, "#!/bin/sh\nstty -a > stty.txt\nprintf 'build: 2 errors\\nnext line\\n'\n");
    chmod(script.c_str(), 0755);
    write_config(dir.path, script);
    write_file(dir.path + "/notes.txt", "first line\nsecond line\n");
    auto env = toq_env(dir);

    VtermSession s;
    ASSERT_TRUE(start(s, {TOQ_BINARY, "notes.txt"}, env, 25, 80, dir.path));
    ASSERT_TRUE(wait_for_text(s, "second line«")) << dump(s);
    const std::vector<std::string> editing = screen_rows(s);
    const Pos editing_cursor = cursor(s);

    send_char(s, U'x', VTERM_MOD_ALT);
    ASSERT_TRUE(wait_for_text(s, "EXECUTE USER")) << dump(s);
    send_key(s, VTERM_KEY_ENTER);
    ASSERT_TRUE(wait_for_text(s, "Memory available")) << dump(s);
    send_key(s, VTERM_KEY_ENTER);
    ASSERT_TRUE(wait_for_text(s, "Continue editing")) << dump(s);

    // The output begins at the cursor the editor set, row 8 of its frame,
    // and its second line at the terminal's first column: cooked mode.
    EXPECT_EQ(row_text(s, 2), "Saving . . .    Processing . . .") << dump(s);
    EXPECT_EQ(row_of(s, "build: 2 errors"), 8) << dump(s);
    EXPECT_EQ(row_text(s, 8).find("build: 2 errors"), 0u) << dump(s);
    EXPECT_EQ(row_text(s, 9), "next line") << dump(s);
    // The menu's last row is drawn over row 8 beside the output.
    EXPECT_NE(row_text(s, 8).find("<Esc>"), std::string::npos) << dump(s);
    EXPECT_NE(screen_text(s).find("Main menu"), std::string::npos) << dump(s);
    EXPECT_TRUE(s.altscreen);
    const std::string stty = read_file(dir.path + "/stty.txt");
    for (const char* word : {"icanon", "echo", "isig", "opost", "icrnl"})
        EXPECT_TRUE(stty_word(stty, word)) << word << "\n" << stty;
    // What the program found set: the editor's screen, the cursor shown and
    // every keyboard mode off.
    const size_t at = s.output.find("build: 2 errors");
    ASSERT_NE(at, std::string::npos);
    const Modes m = scan_modes(std::string_view(s.output).substr(0, at));
    EXPECT_EQ(m.dec_mode(1049), 1);
    EXPECT_EQ(m.dec_mode(25), 1);
    EXPECT_EQ(m.dec_mode(7), 1);
    EXPECT_EQ(m.dec_mode(2004), 0);
    EXPECT_EQ(m.keypad, 0);
    EXPECT_EQ(m.kitty_depth, 0);
    EXPECT_EQ(m.modify_other_keys, 0);

    // Continue editing: the screen as it was before, and keys go to the text.
    send_char(s, U'c');
    ASSERT_TRUE(wait_until(s, [&] { return screen_rows(s) == editing; })) << dump(s);
    EXPECT_EQ(cursor(s), editing_cursor);
    send_char(s, U'X');
    ASSERT_TRUE(wait_for_text(s, "Xirst line«")) << dump(s);
    send_char(s, U'q', VTERM_MOD_ALT);
    send_char(s, U'k');
    EXPECT_EQ(wait_exit(s), 0);
    EXPECT_EQ(read_file(dir.path + "/notes.txt"), "Xirst line\nsecond line\n");
    EXPECT_EQ(scan_modes(s.output).dec_mode(1049), 0);
}

}  // namespace
