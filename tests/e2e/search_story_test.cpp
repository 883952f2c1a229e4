// Locate, Replace and Format as a person uses them, in tmux: a Locate with
// options, a Replace answered question by question, a Global No query
// Replace and a Paragraph reflow, then the saved file.
#include <gtest/gtest.h>

#include <string>

#include "settings/setup_values.h"
#include "tmux_session.h"
#include "vterm_session.h"

namespace {

using namespace e2e;

void write_config(const std::string& dir) {
    write_settings(dir, setup_defaults());
}

std::string without_eot(std::string s) {
    if (!s.empty() && s.back() == '\x1A') s.pop_back();
    return s;
}

TEST(SearchStory, LocateReplaceAndParagraph) {
    TempDir dir;
    write_config(dir.path);
    write_file(dir.path + "/notes.txt",
               "The cat sat.\r\nA bobcat and a cat.\r\nthe cat again\r\n\r\n"
               "one two three four five six seven eight nine ten\r\n");
    TmuxSession t;
    auto env = toq_env(dir);
    ASSERT_TRUE(start(t, std::string(TOQ_BINARY) + " notes.txt", env, 25, 80, dir.path)) << t.error;
    ASSERT_TRUE(wait_for_text(t, "The cat sat.")) << capture(t);

    // Locate "CAT", whole words, ignoring case: the options box shows the
    // three options and Help; the cursor goes to the first cat after it.
    ASSERT_TRUE(send_keys(t, {"M-l"}));
    ASSERT_TRUE(wait_for_text(t, "Enter text, then <RET>")) << capture(t);
    ASSERT_TRUE(send_text(t, "CAT"));
    ASSERT_TRUE(send_keys(t, {"Enter"}));
    ASSERT_TRUE(wait_for_text(t, "occurrences:    1")) << capture(t);
    const std::string box = capture(t);
    for (const char* row : {"Backward", "Whole words only", "Ignore case", "Help"}) {
        EXPECT_NE(box.find(row), std::string::npos) << row << "\n" << box;
    }
    EXPECT_EQ(box.find("No query"), std::string::npos) << box;
    ASSERT_TRUE(send_text(t, "wi"));
    ASSERT_TRUE(send_keys(t, {"Enter"}));
    ASSERT_TRUE(wait_for_text(t, "Line:     1  Col:    5")) << capture(t);

    // Replace "cat" by "dog" through the whole file, asking: yes, no, yes, yes.
    ASSERT_TRUE(send_keys(t, {"M-r"}));
    ASSERT_TRUE(wait_for_text(t, "Enter old text, then <RET>")) << capture(t);
    ASSERT_TRUE(send_text(t, "cat"));
    ASSERT_TRUE(send_keys(t, {"Enter"}));
    ASSERT_TRUE(wait_for_text(t, "Enter new text, then <RET>")) << capture(t);
    ASSERT_TRUE(send_text(t, "dog"));
    ASSERT_TRUE(send_keys(t, {"Enter"}));
    ASSERT_TRUE(wait_for_text(t, "No query")) << capture(t);
    ASSERT_TRUE(send_text(t, "g"));
    ASSERT_TRUE(send_keys(t, {"Enter"}));
    ASSERT_TRUE(wait_for_text(t, "Replace? ")) << capture(t);
    ASSERT_TRUE(send_text(t, "ynyy"));
    ASSERT_TRUE(wait_for_text(t, "the dog again")) << capture(t);
    EXPECT_NE(capture(t).find("A bobcat and a dog."), std::string::npos) << capture(t);

    // Every "dog" to "DOG" with No query and Global.
    ASSERT_TRUE(send_keys(t, {"M-r"}));
    ASSERT_TRUE(wait_for_text(t, "Enter old text, then <RET>")) << capture(t);
    ASSERT_TRUE(send_text(t, "dog"));
    ASSERT_TRUE(send_keys(t, {"Enter"}));
    ASSERT_TRUE(send_text(t, "DOG"));
    ASSERT_TRUE(send_keys(t, {"Enter"}));
    ASSERT_TRUE(wait_for_text(t, "No query")) << capture(t);
    ASSERT_TRUE(send_text(t, "ng"));
    ASSERT_TRUE(send_keys(t, {"Enter"}));
    ASSERT_TRUE(wait_for_text(t, "the DOG again")) << capture(t);

    // Paragraph from line 5 to the end, margins 1 and 20.
    ASSERT_TRUE(send_keys(t, {"M-g", "l"}));
    ASSERT_TRUE(wait_for_text(t, "Enter line number:")) << capture(t);
    ASSERT_TRUE(send_text(t, "5"));
    ASSERT_TRUE(send_keys(t, {"Enter"}));
    ASSERT_TRUE(wait_for_text(t, "Line:     5  Col:    1")) << capture(t);
    ASSERT_TRUE(send_keys(t, {"M-f", "p"}));
    ASSERT_TRUE(wait_for_text(t, "Right margin:")) << capture(t);
    ASSERT_TRUE(send_keys(t, {"Enter", "End", "BSpace", "BSpace"}));
    ASSERT_TRUE(send_text(t, "20"));
    ASSERT_TRUE(send_keys(t, {"Enter"}));
    ASSERT_TRUE(wait_for_text(t, "starting at")) << capture(t);
    ASSERT_TRUE(send_text(t, "cb"));
    ASSERT_TRUE(wait_for_text(t, "five six seven eight")) << capture(t);

    ASSERT_TRUE(send_keys(t, {"M-q", "k"}));
    EXPECT_EQ(wait_exit(t), 0) << capture(t);
    EXPECT_EQ(without_eot(read_file(dir.path + "/notes.txt")),
              "The DOG sat.\r\nA bobcat and a DOG.\r\nthe DOG again\r\n\r\n"
              "one two three four\r\nfive six seven eight\r\nnine ten\r\n");
}

}  // namespace

namespace {

// Column (1-based) where text starts on a row, 0 when it is not there.
int col_of(const VtermSession& s, int row, const std::string& text) {
    std::string cells;  // one byte per column: frame glyphs become '#'
    for (int c = 1; c <= s.cols; ++c) {
        const std::string g = cell(s, row, c).text;
        cells += g.size() == 1 ? g[0] : '#';
    }
    const size_t at = cells.find(text);
    return at == std::string::npos ? 0 : static_cast<int>(at) + 1;
}

bool start_toq(VtermSession& s, const TempDir& dir, const std::string& file) {
    auto env = toq_env(dir);
    return start(s, {TOQ_BINARY, file}, env, 25, 80, dir.path);
}

// The options box where it belongs, the match in the field colour, and the
// question box beside it, or to its left near the window's right edge.
TEST(SearchScreen, OptionsBoxQuestionBoxAndMatch) {
    TempDir dir;
    write_config(dir.path);
    write_file(dir.path + "/t.txt", "x cat\r\n" + std::string(60, 'x') + " cat\r\n");
    VtermSession s;
    ASSERT_TRUE(start_toq(s, dir, "t.txt"));
    ASSERT_TRUE(wait_for_text(s, "x cat")) << screen_text(s);
    const Color normal_bg = cell(s, 4, 3).bg;

    send(s,
         "\x1br"
         "cat\r"
         "dog\r");
    ASSERT_TRUE(wait_for_text(s, "occurrences:    1")) << screen_text(s);
    EXPECT_EQ(col_of(s, 9, "occurrences:    1"), 49) << screen_text(s);
    EXPECT_EQ(col_of(s, 10, "Backward"), 49);
    EXPECT_EQ(col_of(s, 13, "No query"), 49);
    EXPECT_EQ(col_of(s, 14, "Global"), 49);
    EXPECT_EQ(col_of(s, 15, "Help"), 49);
    send(s, "2\r");  // two occurrences, asking

    ASSERT_TRUE(wait_for_text(s, "Replace?")) << screen_text(s);
    EXPECT_EQ(col_of(s, 4, "Replace?"), 14) << screen_text(s);  // 3 + 3 + 6, inner column 2
    EXPECT_FALSE(cell(s, 4, 3).bg == normal_bg);                // the match in the field colour
    EXPECT_TRUE(cell(s, 4, 6).bg == normal_bg);
    send(s, "n");
    // The second match starts at column 62: the box goes 19 columns left of it.
    ASSERT_TRUE(wait_until(s, [&] { return col_of(s, 5, "Replace?") != 0; })) << screen_text(s);
    EXPECT_EQ(col_of(s, 5, "Replace?"), 62 - 19 + 2) << screen_text(s);
    EXPECT_TRUE(cell(s, 4, 3).bg == normal_bg);  // the skipped one drawn normally again
    send(s, "y");
    ASSERT_TRUE(wait_for_text(s, std::string(60, 'x') + " dog")) << screen_text(s);
    send(s,
         "\x1bq"
         "a");
    ASSERT_TRUE(wait_for_text(s, "1. Edit a file")) << screen_text(s);
    EXPECT_EQ(read_file(dir.path + "/t.txt"), "x cat\r\n" + std::string(60, 'x') + " cat\r\n");
}

}  // namespace
