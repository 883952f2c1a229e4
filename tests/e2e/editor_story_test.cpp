// What a person does with the editor, in tmux: open notes.txt from the command
// line, move, type in overwrite and insert mode with word wrap and auto
// indent, go to a line, save with Quit, pick another file with "Edit a file"
// from the main menu, leave. And a file larger than the memory block, edited
// at both ends and saved. The screen and the bytes on disk are checked.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "settings/setup_values.h"
#include "tmux_session.h"
#include "vterm_session.h"

namespace {

using namespace e2e;

// TOQ.CFG with the built-in settings and word wrap on.
void write_config(const std::string& dir) {
    SetupValues v = setup_defaults();
    v.word_wrap = 1;
    write_settings(dir, v);
}

bool start_toq(TmuxSession& t, const TempDir& dir, const std::string& args,
               const std::string& memory_kb = "") {
    auto env = toq_env(dir);
    if (!memory_kb.empty()) set_env(env, "TOQ_MEMORY", memory_kb);
    return start(t, std::string(TOQ_BINARY) + " " + args, env, 25, 80, dir.path);
}

TEST(EditorStory, EditSaveMainMenuEditAnotherLeave) {
    TempDir dir;
    write_config(dir.path);
    write_file(dir.path + "/notes.txt", "Notes\r\n\r\n    first point\r\nlast line\r\n");
    write_file(dir.path + "/other.txt", "the other file\r\n");

    TmuxSession t;
    ASSERT_TRUE(start_toq(t, dir, "notes.txt")) << t.error;
    ASSERT_TRUE(wait_for_text(t, "    first point«")) << capture(t);
    const std::string first = capture(t);
    EXPECT_NE(
        first.find(
            "TOQ: Help Insert Erase Pointer Goto Copy Move Zap Undel Locate Replace Quit Next"),
        std::string::npos)
        << first;
    EXPECT_NE(first.find("Line:     1  Col:    1    Overwrite"), std::string::npos) << first;
    EXPECT_NE(first.find("╡ notes.txt ╞"), std::string::npos) << first;

    // Down twice and End: the cursor on the line end of line 3.
    ASSERT_TRUE(send_keys(t, {"Down", "Down", "End"}));
    ASSERT_TRUE(wait_for_text(t, "Line:     3  Col:   16")) << capture(t);
    // Overwrite at a line end extends the line; Ins switches to insert.
    ASSERT_TRUE(send_text(t, "!"));
    ASSERT_TRUE(send_keys(t, {"IC"}));
    ASSERT_TRUE(wait_for_text(t, "Insert   ")) << capture(t);
    // Past the right margin (65) the last word goes to a new line, indented
    // like its line.
    ASSERT_TRUE(
        send_text(t, " and a long sentence that goes on and on past the right margin so it wraps"));
    ASSERT_TRUE(wait_for_text(t, "    the right margin so it wraps")) << capture(t);
    // Enter keeps the indentation.
    ASSERT_TRUE(send_keys(t, {"Enter"}));
    ASSERT_TRUE(send_text(t, "next"));
    ASSERT_TRUE(wait_for_text(t, "Line:     5  Col:    9")) << capture(t);
    // Goto Line 1, then typing at its start.
    ASSERT_TRUE(send_keys(t, {"M-g", "l"}));
    ASSERT_TRUE(wait_for_text(t, "Enter line number:")) << capture(t);
    ASSERT_TRUE(send_text(t, "1"));
    ASSERT_TRUE(send_keys(t, {"Enter"}));
    ASSERT_TRUE(wait_for_text(t, "Line:     1  Col:    1")) << capture(t);
    ASSERT_TRUE(send_text(t, "My "));
    ASSERT_TRUE(wait_for_text(t, "My Notes«")) << capture(t);

    // Quit, Save edit file: back in the main menu, the bytes on disk.
    ASSERT_TRUE(send_keys(t, {"M-q"}));
    ASSERT_TRUE(wait_for_text(t, "Keep and exit TOQ")) << capture(t);
    ASSERT_TRUE(send_keys(t, {"s"}));
    ASSERT_TRUE(wait_for_text(t, "1. Edit a file")) << capture(t);
    EXPECT_NE(capture(t).find("TOQ (r) Text Editor,  V 5.02"), std::string::npos) << capture(t);
    EXPECT_EQ(read_file(dir.path + "/notes.txt"),
              "My Notes\r\n\r\n"
              "    first point! and a long sentence that goes on and on past\r\n"
              "    the right margin so it wraps\r\n"
              "    next\r\n"
              "last line\r\n");
    EXPECT_EQ(read_file(dir.path + "/notes.txt.BAK"),
              "Notes\r\n\r\n    first point\r\nlast line\r\n");

    // "Edit a file": the chooser offers the kept name; another one is typed.
    ASSERT_TRUE(send_keys(t, {"1"}));
    ASSERT_TRUE(wait_for_text(t, "Edit ASCII File")) << capture(t);
    ASSERT_TRUE(send_keys(t, {"C-End"}));
    ASSERT_TRUE(send_text(t, "other.txt"));
    ASSERT_TRUE(send_keys(t, {"Enter"}));
    ASSERT_TRUE(wait_for_text(t, "the other file«")) << capture(t);
    EXPECT_NE(capture(t).find("╡ other.txt ╞"), std::string::npos) << capture(t);
    ASSERT_TRUE(send_keys(t, {"M-q", "a"}));
    ASSERT_TRUE(wait_for_text(t, "6. Exit TOQ")) << capture(t);
    ASSERT_TRUE(send_keys(t, {"6"}));
    EXPECT_EQ(wait_exit(t), 0);
    EXPECT_EQ(read_file(dir.path + "/other.txt"), "the other file\r\n");
}

// A file of about 300 KB in a 64 KB block: both ends are edited, each brought
// in from the swap file, and the save writes every byte in its place.
TEST(EditorStory, FileLargerThanMemoryEditedAtBothEndsAndSaved) {
    TempDir dir;
    write_config(dir.path);
    std::string text;
    for (int i = 1; text.size() < 300 * 1024; ++i) {
        text += "line " + std::to_string(i) + " of a file much larger than the memory block\r\n";
    }
    write_file(dir.path + "/big.txt", text);

    TmuxSession t;
    ASSERT_TRUE(start_toq(t, dir, "big.txt", "64")) << t.error;
    ASSERT_TRUE(wait_for_text(t, "line 1 of a file")) << capture(t);
    ASSERT_TRUE(send_keys(t, {"IC"}));
    ASSERT_TRUE(send_text(t, "HEAD "));
    ASSERT_TRUE(wait_for_text(t, "HEAD line 1 of a file")) << capture(t);
    ASSERT_TRUE(send_keys(t, {"M-g", "b"}));
    ASSERT_TRUE(send_text(t, "TAIL"));
    ASSERT_TRUE(wait_for_text(t, "TAIL")) << capture(t);
    ASSERT_TRUE(send_keys(t, {"M-g", "t"}));
    ASSERT_TRUE(wait_for_text(t, "Line:     1")) << capture(t);
    ASSERT_TRUE(send_keys(t, {"M-q", "k"}));
    EXPECT_EQ(wait_exit(t), 0) << capture(t);
    EXPECT_EQ(read_file(dir.path + "/big.txt"), "HEAD " + text + "TAIL");
}

// The output of `seq 1 1000000`: a million lines, nearly all paged out.
// Goto Line 999999, a word typed there, a save: every other byte as it was.
TEST(EditorStory, AMillionLinesOpenEditAndSave) {
    TempDir dir;
    write_config(dir.path);
    std::string text;
    for (int i = 1; i <= 1000000; ++i) text += std::to_string(i) + "\n";
    write_file(dir.path + "/seq.txt", text);

    TmuxSession t;
    ASSERT_TRUE(start_toq(t, dir, "seq.txt")) << t.error;
    ASSERT_TRUE(wait_for_text(t, "Line:     1  Col:    1")) << capture(t);
    ASSERT_TRUE(send_keys(t, {"M-g", "l"}));
    ASSERT_TRUE(wait_for_text(t, "Enter line number:")) << capture(t);
    ASSERT_TRUE(send_text(t, "999999"));
    ASSERT_TRUE(send_keys(t, {"Enter"}));
    ASSERT_TRUE(wait_for_text(t, "Line: 999999 Col:    1")) << capture(t);
    EXPECT_NE(capture(t).find("999998«\n999999«"), std::string::npos) << capture(t);
    ASSERT_TRUE(send_keys(t, {"IC"}));
    ASSERT_TRUE(send_text(t, "here "));
    ASSERT_TRUE(wait_for_text(t, "here 999999«")) << capture(t);
    ASSERT_TRUE(send_keys(t, {"M-q", "k"}));
    EXPECT_EQ(wait_exit(t), 0) << capture(t);
    std::string want = text;
    want.insert(want.size() - std::string("999999\n1000000\n").size(), "here ");
    EXPECT_EQ(read_file(dir.path + "/seq.txt"), want);
}

// The terminal goes away (tmux closes the pane) while typed text is held:
// it is all in notes.txt.SAV, the file itself untouched.
TEST(EditorStory, ClosedTerminalLeavesTheWorkInSav) {
    TempDir dir;
    write_config(dir.path);
    write_file(dir.path + "/notes.txt", "kept\r\n");
    TmuxSession t;
    ASSERT_TRUE(start_toq(t, dir, "notes.txt")) << t.error;
    ASSERT_TRUE(wait_for_text(t, "kept«")) << capture(t);
    ASSERT_TRUE(send_keys(t, {"IC"}));
    ASSERT_TRUE(send_text(t, "typed "));
    ASSERT_TRUE(wait_for_text(t, "typed kept")) << capture(t);
    tmux(t, {"kill-server"});
    std::string saved;
    for (int i = 0; i < 200 && saved.empty(); ++i) {
        usleep(20 * 1000);
        saved = read_file(dir.path + "/notes.txt.SAV");
    }
    EXPECT_EQ(saved, "typed kept\r\n");
    EXPECT_EQ(read_file(dir.path + "/notes.txt"), "kept\r\n");
}

// Without a terminal there is nothing to edit on: a message, and no hang.
TEST(EditorStory, NoTerminalGivesAMessage) {
    FILE* p = popen((std::string(TOQ_BINARY) + " notes.txt </dev/null 2>&1").c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[256];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    EXPECT_NE(pclose(p), 0);
    EXPECT_EQ(out, "toq: standard input and output must be a terminal\n");
}

}  // namespace
