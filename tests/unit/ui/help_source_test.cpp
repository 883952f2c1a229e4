// The help source compiler: a small source through the built bytes, every
// refusal of a source that breaks the file's format, and the project's own
// source holding the 70 pages the editor asks for (Setup's own page 2 served
// by its page 1), each narrow enough for the place its callers open it.
#include "ui/help_source.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>

#include "ui/help_file.h"
#include "ui/menu.h"

namespace {

int word_at(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8;
}

std::string lines(int n, const std::string& text) {
    std::string out;
    for (int i = 0; i < n; ++i) out += text + "\n";
    return out;
}

std::string pages(int n) {
    std::string out;
    for (int i = 1; i <= n; ++i) out += "== s " + std::to_string(i) + "\nab\ncd\n";
    return out;
}

TEST(HelpSource, SmallSourceRoundTrips) {
    const std::string source =
        "# a comment\n"
        "\n"
        "== c 1 cursor\n"
        "@c[2]Up@c[1] moves up\n"
        "-----\n"
        "\n"
        "== 1 2\n"
        "xy\n"
        "zzz\n"
        "\n";
    const HelpBuild b = build_help_file(source);
    ASSERT_EQ(b.error, "");
    EXPECT_EQ(b.pages, 2);
    // Index: letter, page, offset; the third entry ends it.
    ASSERT_GE(b.bytes.size(), static_cast<size_t>(kHelpIndexBytes));
    EXPECT_EQ(b.bytes[0], 'c');
    EXPECT_EQ(b.bytes[1], 1);
    EXPECT_EQ(word_at(b.bytes, 2), kHelpIndexBytes);
    EXPECT_EQ(b.bytes[4], '1');
    EXPECT_EQ(b.bytes[5], 2);
    EXPECT_EQ(b.bytes[8], 0);

    // First page: 2 lines (the trailing blank one dropped), 8 columns wide
    // (the colour switches take none); the five dashes are one run.
    const size_t p = kHelpIndexBytes;
    EXPECT_EQ(word_at(b.bytes, p), 2);
    EXPECT_EQ(word_at(b.bytes, p + 2), 11);
    const std::string first = "@c[2]Up@c[1] moves up\xFF\xFE\x05-\xFF";
    EXPECT_EQ(std::string(b.bytes.begin() + p + 4, b.bytes.begin() + p + 4 + first.size()), first);
    const size_t q = word_at(b.bytes, 6);
    EXPECT_EQ(q, p + 4 + first.size());
    EXPECT_EQ(word_at(b.bytes, q), 2);
    EXPECT_EQ(word_at(b.bytes, q + 2), 3);
    EXPECT_EQ(std::string(b.bytes.begin() + q + 4, b.bytes.end()), "xy\xFFzzz\xFF");
}

TEST(HelpSource, AFullIndexHasNoEndEntry) {
    const HelpBuild b = build_help_file(pages(kHelpIndexEntries));
    ASSERT_EQ(b.error, "");
    EXPECT_EQ(b.bytes[(kHelpIndexEntries - 1) * kHelpEntryBytes], 's');
    EXPECT_EQ(word_at(b.bytes, (kHelpIndexEntries - 1) * kHelpEntryBytes + 2),
              kHelpIndexBytes + (kHelpIndexEntries - 1) * 10);
}

TEST(HelpSource, RefusesWhatBreaksTheFormat) {
    const std::string wide(81, 'w');
    const struct {
        std::string source;
        int line;
        const char* why;
    } cases[] = {
        {pages(kHelpIndexEntries + 1), 211, "the index holds 70"},
        {"== a 1\nonly one line\n", 1, "has 1 lines"},
        {"== a 1\n" + lines(26, "x x"), 1, "has 26 lines"},
        {"== a 1\n" + lines(23, "x x"), 1, "would not fit"},
        {"== a 1\nx\ny\n", 1, "1 columns wide"},
        {"== a 1\n" + std::string(77, 'v') + "\nv\n", 1, "would not fit"},
        {"== a 1\nfine\n" + wide + "\n", 3, "longer than 80"},
        {"== a 1\n100% sure\nyes\n", 2, "format directive"},
        {"== a 1\nab\ncd\n== a 1\nef\ngh\n", 4, "a second page 1"},
        {"== a 0\nab\ncd\n", 1, "from 1 to 127"},
        {"== a\nab\ncd\n", 1, "page header"},
        {"stray text\n== a 1\nab\ncd\n", 1, "before the first page"},
        {"== a 1\ntab\there\nx\n", 2, "printable ASCII"},
        {"# nothing\n", 1, "no pages"},
    };
    for (const auto& c : cases) {
        const HelpBuild b = build_help_file(c.source);
        EXPECT_NE(b.error.find(c.why), std::string::npos) << c.why << " / got: " << b.error;
        EXPECT_EQ(b.error_line, c.line) << c.why;
        EXPECT_TRUE(b.bytes.empty()) << c.why;
    }
}

TEST(HelpSource, VisibleWidthFollowsTheMarkup) {
    const std::pair<const char*, int> cases[] = {
        {"plain", 5}, {"@c[2]ab@c[1]", 2}, {"@@", 1},   {"@[5,-]", 5}, {"@[2,ab]x", 5}, {"a@", 2},
        {"@x", 2},    {"@[3]", 0},         {"@c[2", 1}, {"@[4,-", 3},  {"", 0},
    };
    for (const auto& [line, width] : cases) EXPECT_EQ(help_visible_width(line), width) << line;
}

// The project's own source, built.
HelpBuild project_help() {
    std::string path = __FILE__;
    path = path.substr(0, path.rfind("/tests/")) + "/help/pages.txt";
    std::ifstream in(path);
    if (!in) {
        HelpBuild b;
        b.error = "cannot read " + path;
        return b;
    }
    std::stringstream text;
    text << in.rdbuf();
    return build_help_file(text.str());
}

// The editor's own pages: each help request of the editor finds its page.
TEST(HelpSource, TheProjectSourceHoldsEveryPageAskedFor) {
    const HelpBuild b = project_help();
    ASSERT_EQ(b.error, "") << "line " << b.error_line;
    EXPECT_EQ(b.pages, kHelpIndexEntries);

    std::set<std::pair<char, int>> wanted;
    for (char c : std::string("cqABCDEFGHILMNOPQRSTUWXZ")) wanted.insert({c, 1});
    // Setup's Help item asks for "S" 2 too: the index has no room for it,
    // and the viewer gives page 1 instead.
    for (char c : std::string("1QGPOFBCMZWLRUI")) wanted.insert({c, 2});
    for (int n = 1; n <= 31; ++n) wanted.insert({'s', n});
    std::set<std::pair<char, int>> found;
    for (int i = 0; i < b.pages; ++i)
        found.insert({static_cast<char>(b.bytes[i * 4]), b.bytes[i * 4 + 1]});
    EXPECT_EQ(found, wanted);
}

// Where the editor opens each page: the right column its callers give. A page
// ends left of that column only when it is narrower than the column less 4;
// a wider one starts at column 1, across the caller's own window. A caller
// that stays on the screen beside its help also names the first column it
// leaves free there.
struct Caller {
    const char* subjects;
    int first_page, last_page;
    int right;
    const char* who;
    int free_from = 1;
};
// The main menu's bars, 22 cells from column 30 less the shift, end left of this.
constexpr int kMainMenuFree = 30 - kHelpShift + 22;
// clang-format off
constexpr Caller kCallers[] = {
    {"cqABCDEFGHILMNOPQRSTUWXZ", 1, 1, 71, "the Help command"},
    {"I",       2,  2, 78, "drop-down insert"},
    {"1",       2,  2, 80, "the main menu beside its moved bars", kMainMenuFree},
    {"QGPOFBU", 2,  2, 67, "a pop-up menu at the automatic column"},
    {"F",       2,  2, 58, "Format's range prompt at column 1"},
    {"B",       2,  2, 60, "Bridge's range prompt at column 3"},
    {"CMZ",     2,  2, 63, "the range prompt at column 6"},
    {"W",       2,  2, 64, "Write's range prompt at column 7"},
    {"LR",      2,  2, 46, "the Options box of Locate and Replace"},
    {"S",       1,  1, 75, "Setup's Help item, given page 1 for page 2"},
    {"s",       1, 31, 75, "a Setup item"},
};
// clang-format on

TEST(HelpSource, EveryPageEndsLeftOfItsCallersColumn) {
    const HelpBuild b = project_help();
    ASSERT_EQ(b.error, "") << "line " << b.error_line;
    for (int i = 0; i < b.pages; ++i) {
        const char subject = static_cast<char>(b.bytes[i * 4]);
        const int page = b.bytes[i * 4 + 1];
        const int width = word_at(b.bytes, word_at(b.bytes, i * 4 + 2) + 2);
        int callers = 0;
        for (const Caller& c : kCallers) {
            if (!std::strchr(c.subjects, subject) || page < c.first_page || page > c.last_page)
                continue;
            ++callers;
            EXPECT_LT(width, c.right - 4) << "page " << page << " of \"" << subject << "\" is "
                                          << width << " columns wide for " << c.who;
            // The viewer's placement of a page that fits.
            EXPECT_GE(c.right - width - 4, c.free_from)
                << "page " << page << " of \"" << subject << "\", " << width
                << " columns wide, covers " << c.who << " left of column " << c.free_from;
        }
        EXPECT_GT(callers, 0) << "page " << page << " of \"" << subject << "\"";
    }
}

}  // namespace
