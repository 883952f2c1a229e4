// Dos and eXecute on the headless grid with real child programs: the menus
// they show, the file saved before a program runs, the editor's texts and
// markers exactly as before afterwards (with a second file above the current
// one), the after-run choices, and the messages for programs that cannot run.
#include "dos/run.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "../editor/edit_window_fixture.h"
#include "fake_help.h"
#include "platform/report.h"
#include "platform/screen.h"
#include "store/slots.h"

namespace {

// The menu on the screen when H asked for its help, and the frame the
// renderer would send then.
std::string g_menu_frame;
void take_frame() {
    g_menu_frame.clear();
    render_frame(g_menu_frame);
}
bool seen(const std::string& text) {
    return fake_help().rows_between(3, 12).find(text) != std::string::npos;
}

void set_program(int k, const char* prompt, const std::string& path) {
    UserProgram& p = ::setup().programs[k];
    std::snprintf(p.prompt, sizeof p.prompt, "%s", prompt);
    std::snprintf(p.path, sizeof p.path, "%s", path.c_str());
}

class RunTest : public EditWindowTest {
   protected:
    void SetUp() override {
        EditWindowTest::SetUp();
        use_fake_help(0, take_frame);
        const char* comspec = std::getenv("COMSPEC");
        if (comspec) comspec_ = comspec;
    }
    void TearDown() override {
        if (comspec_.empty()) {
            unsetenv("COMSPEC");
        } else {
            setenv("COMSPEC", comspec_.c_str(), 1);
        }
        EditWindowTest::TearDown();
    }
    std::string script(const std::string& name, const std::string& body) {
        const std::string path = write_file(name, "#!/bin/sh\n" + body + "\n");
        chmod(path.c_str(), 0755);
        return path;
    }
    // File a.txt current with markers set, b.txt open in the slot above it.
    void open_two_files() {
        open("alpha\r\nbeta\r\ngamma\r\n");
        ASSERT_EQ(load_other("other file\r\n", "b.txt"), 1);
        ASSERT_EQ(switch_to_file(&view_, 0), 1);
        cur_pos(0) = pos_at(7);
        cur_pos(2) = pos_at(13);
        cur_pos(kCurrent) = pos_at(7);
    }
    std::string comspec_;
};

TEST_F(RunTest, ExecuteSavesRunsAndLeavesEverythingAsItWas) {
    open_two_files();
    const std::string copier = script("copier.sh", "cp \"$1\" \"$1.copy\"");
    set_program(0, "Alpha", "/bin/false");
    set_program(1, "Beta", "/bin/false");
    set_program(2, "Copy", copier);
    // The changed text reaches the disk before the program sees it.
    store_state().slots[0].changed = 1;
    const std::string text_a = text(0), text_b = text(1);
    TextPos marks[kSlotCount][kNamedCount];
    for (int k = 0; k < 2; ++k)
        for (int i = 0; i < kNamedCount; ++i) marks[k][i] = named(k, i);

    keys({'H', 'C', KEY_ENTER, 'C'});
    int16_t loop_exit = 7, program_exit = 7;
    execute_user_program(v(), &loop_exit, &program_exit);

    EXPECT_TRUE(seen("Alpha") && seen("Beta") && seen("Copy")) << screen_snapshot();
    EXPECT_EQ(loop_exit, 0);
    EXPECT_EQ(program_exit, 0);
    EXPECT_EQ(read_file("t.txt.copy"), read_file("t.txt"));
    EXPECT_EQ(read_file("t.txt"), text_a);
    EXPECT_EQ(text(0), text_a);
    EXPECT_EQ(text(1), text_b);
    for (int k = 0; k < 2; ++k) {
        for (int i = 0; i < kNamedCount; ++i) {
            EXPECT_EQ(named(k, i).addr, marks[k][i].addr) << k << " " << i;
            EXPECT_EQ(named(k, i).line, marks[k][i].line) << k << " " << i;
            EXPECT_EQ(named(k, i).offset, marks[k][i].offset) << k << " " << i;
        }
    }
    EXPECT_TRUE(report_state().errors.empty());
    expect_ok();
}

TEST_F(RunTest, TheMenusAndTheirChoices) {
    open_two_files();
    // No program installed: message 3, nothing else.
    keys({});
    int16_t loop_exit = 0, program_exit = 0;
    execute_user_program(v(), &loop_exit, &program_exit);
    EXPECT_EQ(report_state().errors, std::vector<std::string>{"no User programs are installed"});
    reset_report();

    // Three programs, the fourth entry free and a fifth behind it: three items.
    set_program(0, "Alpha", "/bin/true");
    set_program(1, "Beta", "/bin/true");
    set_program(2, "Gamma", "/bin/true");
    set_program(4, "Hidden", "/bin/true");
    keys({'H', KEY_ESC});
    execute_user_program(v(), &loop_exit, &program_exit);
    EXPECT_TRUE(seen("Gamma"));
    EXPECT_FALSE(seen("Hidden"));

    // The after-run menu: its help and "Main menu", which closes the current
    // file only; the other one goes on. The menu goes over the program's
    // output, cell by cell; the full repaint comes after it.
    std::string frame;
    render_frame(frame);
    keys({KEY_ENTER, KEY_ENTER, 'H', 'M'});
    execute_user_program(v(), &loop_exit, &program_exit);
    EXPECT_TRUE(seen("Continue editing") && seen("Main menu") && seen("Exit TOQ"));
    EXPECT_TRUE(screen_state().overdrawn);
    EXPECT_NE(g_menu_frame.find("Continue editing"), std::string::npos);
    EXPECT_EQ(g_menu_frame.find("\x1b[2J"), std::string::npos);
    frame.clear();
    render_frame(frame);
    EXPECT_NE(frame.find("\x1b[2J"), std::string::npos);
    EXPECT_FALSE(screen_state().overdrawn);
    EXPECT_EQ(loop_exit, 0);
    EXPECT_EQ(program_exit, 0);
    EXPECT_EQ(store_state().last_slot, 0);
    EXPECT_STREQ(store_state().slots[0].name, "b.txt");

    // "Exit TOQ" on the last file ends both loops.
    keys({KEY_ENTER, KEY_ENTER, 'E'});
    execute_user_program(v(), &loop_exit, &program_exit);
    EXPECT_EQ(loop_exit, 1);
    EXPECT_EQ(program_exit, 1);
}

// The file's path reaches the program as one argument, however long and
// whatever blanks it holds; the words typed after it are split at blanks.
TEST_F(RunTest, TheFilesPathIsOneWholeArgument) {
    const std::string lister =
        script("args.sh", "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > " + dir_ + "args.out");
    set_program(0, "Args", lister);
    const std::string deep = std::string(105 - dir_.size() - 1 - 7, 'd');
    ASSERT_EQ(mkdir((dir_ + deep).c_str(), 0700), 0);
    const struct {
        std::string dir, name;
        const char* typed;  // at the end of the argument line
        std::string args;
    } cases[] = {
        {dir_ + deep + "/", "notes.c", "", dir_ + deep + "/notes.c\n"},
        {dir_, "my notes.c", " -v  w", dir_ + "my notes.c\n-v\nw\n"},
    };
    for (const auto& c : cases) {
        open("text\r\n");
        FileSlot& slot = store_state().slots[0];
        std::snprintf(slot.path, sizeof slot.path, "%s", c.dir.c_str());
        std::snprintf(slot.name, sizeof slot.name, "%s", c.name.c_str());
        std::vector<uint16_t> k = script_keys({KEY_ENTER, KEY_END});
        for (const uint16_t word : script_text(c.typed)) k.push_back(word);
        for (const uint16_t word : script_keys({KEY_ENTER, 'C'})) k.push_back(word);
        use_key_script(k);
        int16_t loop_exit = 0, program_exit = 0;
        execute_user_program(v(), &loop_exit, &program_exit);
        EXPECT_EQ(read_file("args.out"), c.args) << c.name;
        EXPECT_EQ(read_file(c.dir.substr(dir_.size()) + c.name), "text\r\n");
        EXPECT_TRUE(report_state().errors.empty());
    }
    EXPECT_EQ(dir_.size() + deep.size() + 1 + 7, 105u);
}

TEST_F(RunTest, ProgramsThatCannotRun) {
    open("text\r\n");
    const std::string plain = write_file("plain.txt", "not a program");
    chmod(plain.c_str(), 0644);
    const struct {
        std::string path;
        const char* message;
    } cases[] = {
        {dir_ + "missing-program", "Can't find program"},
        {"toq-no-such-program-anywhere", "Can't find program"},
        {plain, "Can't execute program"},
    };
    for (const auto& c : cases) {
        reset_report();
        set_program(0, "P", c.path);
        keys({KEY_ENTER, KEY_ENTER, 'C'});
        int16_t loop_exit = 0, program_exit = 0;
        execute_user_program(v(), &loop_exit, &program_exit);
        EXPECT_EQ(report_state().errors, std::vector<std::string>{c.message}) << c.path;
        EXPECT_EQ(text(), "text\r\n");
        expect_ok();
    }
}

TEST_F(RunTest, TheShellFromComspec) {
    open_two_files();
    const std::string text_a = text(0);
    setenv("COMSPEC", script("shell.sh", "echo ran > \"$(dirname \"$0\")/shell.out\"").c_str(), 1);
    dos_shell();
    EXPECT_EQ(read_file("shell.out"), "ran\n");
    EXPECT_EQ(text(0), text_a);
    EXPECT_TRUE(report_state().errors.empty());
    expect_ok();

    // Neither the exact path nor its name on the PATH: the shell's message.
    setenv("COMSPEC", "/nonexistent-dir/toq-no-such-shell", 1);
    dos_shell();
    EXPECT_EQ(report_state().errors, std::vector<std::string>{"Can't find COMMAND.COM"});
    EXPECT_EQ(text(0), text_a);
}

}  // namespace
