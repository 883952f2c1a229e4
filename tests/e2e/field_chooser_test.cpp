// The input field, the number field and the file chooser in a real terminal
// (libvterm), through the test program tp_toolkit: cells, colours, cursor
// shape and place, and keys as the terminal sends them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "vterm_session.h"

namespace {

using namespace e2e;

bool start_toolkit(VtermSession& s, const std::vector<std::string>& args,
                   const std::string& cwd = "") {
    std::vector<std::string> argv = {std::string(TOQ_TEST_PROGRAM_DIR) + "/tp_toolkit"};
    argv.insert(argv.end(), args.begin(), args.end());
    return start(s, argv, base_env(), 25, 80, cwd) && wait_for_text(s, "toolkit:");
}

bool printed(const VtermSession& s, const std::string& text) {
    return s.output.find(text) != std::string::npos;
}

// Row r from column c, n cells, as UTF-8.
std::string cells(const VtermSession& s, int r, int c, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += cell(s, r, c + i).text;
    return out;
}

// The field window: top 8, left 10; "Name: " at window row 2, column 2, so
// the field starts at screen row 10, column 18.
constexpr int kFieldRow = 10, kFieldCol = 18;

TEST(FieldE2e, TypingMovingAndTheCursorShapes) {
    VtermSession s;
    ASSERT_TRUE(start_toolkit(s, {"field", "abc def"})) << dump(s);
    ASSERT_TRUE(wait_for_text(s, "Name: abc def")) << dump(s);
    // The Setup class: the field in its Field colours (blue on magenta).
    const Cell c = cell(s, kFieldRow, kFieldCol);
    EXPECT_EQ(c.fg, pc_fg(5));
    EXPECT_EQ(c.bg, pc_bg(1));
    EXPECT_EQ(cell(s, kFieldRow, kFieldCol + 19).bg, pc_bg(1));  // 20 cells
    EXPECT_EQ(cell(s, kFieldRow, kFieldCol + 20).bg, pc_bg(5));
    // An initial text: overwrite, the half-block cursor at the start.
    EXPECT_EQ(s.cursor_shape, VTERM_PROP_CURSORSHAPE_BAR_LEFT);
    EXPECT_EQ(cursor(s), (Pos{kFieldRow, kFieldCol}));

    ASSERT_TRUE(send(s, "x"));
    ASSERT_TRUE(wait_for_text(s, "Name: xbc def")) << dump(s);
    EXPECT_EQ(cursor(s), (Pos{kFieldRow, kFieldCol + 1}));
    ASSERT_TRUE(send_key(s, VTERM_KEY_INS));
    ASSERT_TRUE(wait_until(s, [&] { return s.cursor_shape == VTERM_PROP_CURSORSHAPE_UNDERLINE; }))
        << dump(s);
    ASSERT_TRUE(send_key(s, VTERM_KEY_END));
    ASSERT_TRUE(send_key(s, VTERM_KEY_LEFT, VTERM_MOD_CTRL));
    ASSERT_TRUE(wait_until(s, [&] {
        return cursor(s) == Pos{kFieldRow, kFieldCol + 4};
    })) << dump(s);
    ASSERT_TRUE(send(s, "1"));
    ASSERT_TRUE(wait_for_text(s, "Name: xbc 1def")) << dump(s);
    // Ctrl-A is taken into the text and shown as a "^" pair.
    ASSERT_TRUE(send(s, "\x01"));
    ASSERT_TRUE(wait_for_text(s, "Name: xbc 1^Adef")) << dump(s);
    ASSERT_TRUE(send_key(s, VTERM_KEY_ENTER));
    EXPECT_EQ(wait_exit(s), 0) << dump(s);
    EXPECT_TRUE(printed(s, "result: field 1 xbc 1^Adef"));
}

TEST(FieldE2e, DownEndsTheFieldWithItsCode) {
    VtermSession s;
    ASSERT_TRUE(start_toolkit(s, {"field"})) << dump(s);
    ASSERT_TRUE(wait_for_text(s, "Name:")) << dump(s);
    EXPECT_EQ(s.cursor_shape, VTERM_PROP_CURSORSHAPE_UNDERLINE);  // empty: insert
    ASSERT_TRUE(send(s, "ab"));
    ASSERT_TRUE(wait_for_text(s, "Name: ab")) << dump(s);
    ASSERT_TRUE(send_key(s, VTERM_KEY_DOWN));
    EXPECT_EQ(wait_exit(s), 0) << dump(s);
    EXPECT_TRUE(printed(s, "result: field 163 ab"));
}

TEST(FieldE2e, KeypadDigitsAreACountNotText) {
    VtermSession s;
    ASSERT_TRUE(start_toolkit(s, {"field"})) << dump(s);
    ASSERT_TRUE(wait_for_text(s, "Name:")) << dump(s);
    ASSERT_TRUE(send_key(s, VTERM_KEY_KP_1));
    ASSERT_TRUE(send(s, "2"));
    ASSERT_TRUE(wait_for_text(s, "Name: 2")) << dump(s);
    ASSERT_TRUE(send_key(s, VTERM_KEY_ENTER));
    EXPECT_EQ(wait_exit(s), 0) << dump(s);
    EXPECT_TRUE(printed(s, "result: field 1 2\r\n") || printed(s, "result: field 1 2\n"))
        << visible(s.output);
}

TEST(FieldE2e, NumberOutOfRangeBeepsAndEscKeepsTheValue) {
    VtermSession s;
    ASSERT_TRUE(start_toolkit(s, {"number", "11", "230", "50"})) << dump(s);
    ASSERT_TRUE(wait_for_text(s, "Value: 50")) << dump(s);
    ASSERT_TRUE(send_key(s, VTERM_KEY_END, VTERM_MOD_CTRL));  // cut at the start: empty
    ASSERT_TRUE(send(s, "5"));
    ASSERT_TRUE(send_key(s, VTERM_KEY_ENTER));
    ASSERT_TRUE(wait_until(s, [&] { return s.bells == 1; })) << dump(s);
    // The beep empties the type-ahead just after the bell, so an Esc sent at
    // once may be dropped with it: send it until the field gives up.
    int status = -1;
    for (int i = 0; i < 20 && status == -1; ++i) {
        ASSERT_TRUE(send_key(s, VTERM_KEY_ESCAPE));
        status = wait_exit(s, 500);
    }
    EXPECT_EQ(status, 0) << dump(s);
    EXPECT_TRUE(printed(s, "result: number 0 50"));
}

// The chooser: top 3, left 8; window row r is screen row 3 + r and window
// column c screen column 8 + c.
class ChooserE2e : public ::testing::Test {
   protected:
    void SetUp() override { here = std::filesystem::canonical(dir.path).string(); }
    void file(const std::string& name) { write_file(dir.path + "/" + name, "x"); }
    void subdir(const std::string& name) {
        std::filesystem::create_directories(dir.path + "/" + name);
    }
    static std::string entry(const std::string& name) {
        std::string s = name;
        s.resize(15, ' ');
        return s;
    }
    // A full list row: four entries, the last one's 14 cells against the frame.
    static std::string full_row(const std::vector<std::string>& names) {
        std::string s;
        for (const std::string& n : names) s += entry(n);
        return s.substr(0, 59) + "║";
    }

    TempDir dir;
    std::string here;
};

TEST_F(ChooserE2e, ListsSubdirectoriesFirstAndAcceptsAName) {
    subdir("src");
    subdir("docs");
    for (const char* f : {"b.txt", "a.txt", "README", ".profile"}) file(f);
    VtermSession s;
    ASSERT_TRUE(start_toolkit(s, {"chooser"}, dir.path)) << dump(s);
    ASSERT_TRUE(wait_for_text(s, "File:")) << dump(s);
    EXPECT_EQ(cells(s, 3, 8, 3), "╔══");
    EXPECT_NE(row_text(s, 3).find("╡ Edit File ╞"), std::string::npos) << dump(s);
    EXPECT_NE(row_text(s, 23).find("╡ Ctrl-PgDn for new dir; Ctrl-Home for current dir ╞"),
              std::string::npos);
    EXPECT_EQ(cells(s, 4, 12, 10 + static_cast<int>(here.size())), "Path: " + here + "/*.*");
    EXPECT_EQ(cells(s, 7, 12, 60), full_row({"docs/", "src/", "README", "a.txt"}));
    EXPECT_EQ(cells(s, 8, 12, 15), entry("b.txt"));
    // The File names class: the label in Highlight (blue), the path in Normal (yellow), on cyan.
    EXPECT_EQ(cell(s, 5, 12).fg, pc_fg(1));
    EXPECT_EQ(cell(s, 4, 18).fg, pc_fg(14));
    EXPECT_EQ(cell(s, 4, 18).bg, pc_bg(3));
    EXPECT_EQ(cursor(s), (Pos{5, 18}));

    ASSERT_TRUE(send(s, "a.txt\r"));
    EXPECT_EQ(wait_exit(s), 0) << dump(s);
    EXPECT_TRUE(printed(s, "result: chooser " + here + "/ a.txt")) << visible(s.output);
}

TEST_F(ChooserE2e, MustExistShowsFileNotFoundAndAsksAgain) {
    file("here.txt");
    VtermSession s;
    ASSERT_TRUE(start_toolkit(s, {"chooser", "--must"}, dir.path)) << dump(s);
    ASSERT_TRUE(wait_for_text(s, "File:")) << dump(s);
    ASSERT_TRUE(send(s, "nope\r"));
    ASSERT_TRUE(wait_for_text(s, "File not found")) << dump(s);
    EXPECT_EQ(s.bells, 1);
    ASSERT_TRUE(send(s, " "));
    ASSERT_TRUE(wait_until(s, [&] { return screen_text(s).find("ERROR") == std::string::npos; }))
        << dump(s);
    ASSERT_TRUE(send_key(s, VTERM_KEY_END, VTERM_MOD_CTRL));
    ASSERT_TRUE(send(s, "here.txt\r"));
    EXPECT_EQ(wait_exit(s), 0) << dump(s);
    EXPECT_TRUE(printed(s, "result: chooser " + here + "/ here.txt")) << visible(s.output);
}

TEST_F(ChooserE2e, CtrlPgDnToASubdirectoryWithAMask) {
    subdir("src");
    for (const char* f : {"src/main.c", "src/util.c", "src/util.h", "top.c"}) file(f);
    VtermSession s;
    ASSERT_TRUE(start_toolkit(s, {"chooser"}, dir.path)) << dump(s);
    ASSERT_TRUE(wait_for_text(s, "File:")) << dump(s);
    ASSERT_TRUE(send_key(s, VTERM_KEY_PAGEDOWN, VTERM_MOD_CTRL));
    // The path field on the path line, in overwrite mode.
    ASSERT_TRUE(wait_until(s, [&] { return cursor(s) == Pos{4, 18}; })) << dump(s);
    EXPECT_EQ(s.cursor_shape, VTERM_PROP_CURSORSHAPE_BAR_LEFT);
    ASSERT_TRUE(send_key(s, VTERM_KEY_END, VTERM_MOD_CTRL));
    ASSERT_TRUE(send(s, "src/*.c\r"));
    ASSERT_TRUE(wait_for_text(s, "Path: " + here + "/src/*.c")) << dump(s);
    EXPECT_EQ(cells(s, 7, 12, 30), entry("main.c") + entry("util.c"));
    EXPECT_EQ(row_text(s, 8).find("util.h"), std::string::npos);
    ASSERT_TRUE(send(s, "new.c\r"));
    EXPECT_EQ(wait_exit(s), 0) << dump(s);
    EXPECT_TRUE(printed(s, "result: chooser " + here + "/src/ new.c")) << visible(s.output);
}

TEST_F(ChooserE2e, PgDnAndDownScrollTheListing) {
    for (int i = 0; i < 100; ++i) {
        char n[8];
        std::snprintf(n, sizeof n, "f%03d", i);
        file(n);
    }
    VtermSession s;
    ASSERT_TRUE(start_toolkit(s, {"chooser"}, dir.path)) << dump(s);
    ASSERT_TRUE(wait_for_text(s, "f060")) << dump(s);
    EXPECT_EQ(cells(s, 7, 12, 4), "f000");
    EXPECT_EQ(cells(s, 22, 12, 4), "f060");  // 16 list rows
    ASSERT_TRUE(send_key(s, VTERM_KEY_DOWN));
    ASSERT_TRUE(wait_until(s, [&] { return cells(s, 7, 12, 4) == "f004"; })) << dump(s);
    EXPECT_EQ(cells(s, 22, 12, 4), "f064");
    ASSERT_TRUE(send_key(s, VTERM_KEY_PAGEDOWN));  // to the last page: first row 9
    ASSERT_TRUE(wait_until(s, [&] { return cells(s, 7, 12, 4) == "f036"; })) << dump(s);
    EXPECT_EQ(cells(s, 22, 12, 60), full_row({"f096", "f097", "f098", "f099"}));
    ASSERT_TRUE(send_key(s, VTERM_KEY_ESCAPE));
    EXPECT_EQ(wait_exit(s), 0) << dump(s);
    EXPECT_TRUE(printed(s, "result: chooser none"));
}

}  // namespace
