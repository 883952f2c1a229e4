// The refill of a paragraph in its gap buffer: joins at soft line ends,
// breaks at the last blank past the right margin, the left margin of the
// lines it breaks, a range that starts inside a line, and a position kept
// on its character.
#include "commands/reflow.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Reflow, RefillsBetweenTheMarginsAndKeepsAPositionOnItsCharacter) {
    struct Case {
        const char* name;
        std::string text;  // the span; the byte after it is added
        uint32_t start;
        int left, right;
        bool crlf;
        uint32_t mark;
        std::string want;
        uint32_t mark_after;
    };
    const Case cases[] = {
        {"joined and broken, an empty line between paragraphs",
         "one two three four\nfive six\n\nseven eight nine ten\n", 0, 1, 10, false, 9,
         "one two\nthree four\nfive six\n\nseven\neight nine\nten\n", 9},
        {"a left margin, the file's CR LF", "  indented words here and more\r\nnext line joins\r\n",
         0, 5, 16, true, 20,
         "  indented words\r\n    here and\r\n    more next\r\n    line joins\r\n", 25},
        {"a range that starts inside its line", "keep this: word1 word2 word3\n", 11, 1, 12, false,
         17, "keep this:\nword1 word2\nword3\n", 17},
        {"a word longer than the line stays whole",
         "averyveryverylongwordwithoutblanks and then some\n", 0, 1, 8, false, 45,
         "averyveryverylongwordwithoutblanks\nand then\nsome\n", 45},
        {"the range's last blank taken by a break", "a b c d e f g h\n", 0, 1, 3, false, 15,
         "a b\nc d\ne f\ng h\n", 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReflowText r;
        r.left = c.left;
        r.right = c.right;
        r.line_break = c.crlf ? LineBreak{{kCr, kLf}, 2} : LineBreak{{kLf, 0}, 1};
        r.text.assign(c.text.begin(), c.text.end());
        r.text.push_back(kEot);
        r.start = c.start;
        r.marks = {c.mark};
        reflow_text(r);
        EXPECT_EQ(std::string(r.text.begin(), r.text.end()), c.want);
        EXPECT_EQ(r.marks[0], c.mark_after);
    }
}

}  // namespace
