// Insertion, deletion and replacement in memory: the tie rules at the
// insertion point, line ends that join or split lines, the PendingInsert
// flush, deletion of spans across lines and over markers, replacement and its
// refusals, splitting a CR LF, and the two refusals of an insertion: a line
// table that is full and a swap file that takes no more.
#include "store/edit.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <string>
#include <vector>

#include "platform/report.h"
#include "settings/setup_values.h"
#include "store/slots.h"
#include "store/swap.h"
#include "store/textpos.h"
#include "store_fixture.h"
#include "store_model.h"

namespace {

constexpr int kNoMark = -1;

class Edit : public StoreTest {
   protected:
    // Inserts raw bytes at d through the undelete buffer, as Undelete does.
    int insert_bytes(const std::string& bytes, TextPos* d) {
        const StoreState& s = store_state();
        copy_in(reinterpret_cast<const uint8_t*>(bytes.data()), s.undelete_buffer,
                static_cast<uint32_t>(bytes.size()));
        TextPos from;
        from.addr = s.undelete_buffer;
        TextPos to;
        to.addr = s.undelete_buffer + static_cast<uint32_t>(bytes.size());
        return insert_copy(from, to, d);
    }
    // Markers 1 to 3 at byte indices (kNoMark: unset), marker 4 unset.
    void set_marks(const std::vector<int>& marks) {
        for (size_t i = 0; i < marks.size(); ++i) {
            cur_pos(static_cast<int>(i)) =
                marks[i] == kNoMark ? TextPos{} : pos_at(static_cast<uint32_t>(marks[i]));
        }
    }
    void expect_marks(const std::string& t, const std::vector<int>& marks, const char* name) {
        for (size_t i = 0; i < marks.size(); ++i) {
            const TextPos& p = cur_pos(static_cast<int>(i));
            if (marks[i] == kNoMark) {
                EXPECT_TRUE(is_unset(p)) << name << " marker " << i + 1;
            } else {
                EXPECT_TRUE(designates(p, t, static_cast<uint32_t>(marks[i])))
                    << name << " marker " << i + 1;
            }
        }
        EXPECT_TRUE(is_unset(cur_pos(3))) << name;
        EXPECT_TRUE(designates(cur_pos(kTop), t, 0)) << name;
    }
    // The text after an edit, its markers, WindowTop and Current.
    void expect_edit(const std::string& t, const std::vector<int>& marks, uint32_t window_top,
                     uint32_t current, const char* name) {
        EXPECT_EQ(text(), t) << name;
        expect_marks(t, marks, name);
        EXPECT_TRUE(designates(cur_pos(kWindowTop), t, window_top)) << name;
        EXPECT_TRUE(designates(cur_pos(kCurrent), t, current)) << name;
        expect_ok();
    }
    int replace(TextPos* a, uint32_t b, const std::string& bytes) {
        return replace_span(a, pos_at(b), reinterpret_cast<const uint8_t*>(bytes.data()),
                            static_cast<uint32_t>(bytes.size()));
    }
};

// Current is the destination; the third marker's text gives the tie rules.
struct InsertCase {
    const char* name;
    std::string text;
    uint32_t at;
    std::string insert;
    std::vector<int> marks;
    uint32_t window_top;
    std::string result;
    std::vector<int> marks_after;
    uint32_t window_top_after;
    uint32_t current_after;
};

TEST_F(Edit, InsertionMovesEveryNamedPositionByItsTieRule) {
    const std::vector<InsertCase> cases = {
        {"marker at d moves, WindowTop at d stays",
         "abc\r\ndef",
         5,
         "XYZ",
         {5, 7, 1},
         5,
         "abc\r\nXYZdef",
         {8, 10, 1},
         5,
         8},
        {"new line ends shift lines and offsets",
         "abc\r\ndef",
         6,
         "1\r\n2",
         {6, 8, 5},
         5,
         "abc\r\nd1\r\n2ef",
         {10, 12, 5},
         5,
         10},
        {"at Top: Top stays first",
         "abc",
         0,
         "new",
         {0, 2, kNoMark},
         0,
         "newabc",
         {3, 5, kNoMark},
         0,
         3},
        {"on the mark", "ab", 2, "cd\r", {2, 0, kNoMark}, 0, "abcd\r", {5, 0, kNoMark}, 0, 5},
        {"WindowTop after d moves",
         "a\r\nb\r\nc",
         1,
         "Z",
         {3, 6, 0},
         3,
         "aZ\r\nb\r\nc",
         {4, 7, 0},
         4,
         2},
        {"LF after a lone CR joins its line",
         "ab\rcd",
         3,
         "\n",
         {3, 4, 2},
         3,
         "ab\r\ncd",
         {4, 5, 2},
         4,
         4},
        {"CR before a lone LF joins it",
         "ab\ncd",
         2,
         "\r",
         {2, 3, 1},
         0,
         "ab\r\ncd",
         {4, 4, 1},
         0,
         4},
        {"a byte between a CR and an LF: two line ends",
         "ab\ncd",
         2,
         "\rX",
         {2, 3, 1},
         0,
         "ab\rX\ncd",
         {4, 5, 1},
         0,
         4},
        {"LF CR stays two line ends", "a\rb", 1, "\n", {1, 2, 0}, 0, "a\n\rb", {2, 3, 0}, 0, 2},
        {"LF at the text start ends a line",
         "abc",
         0,
         "\n",
         {0, kNoMark, kNoMark},
         0,
         "\nabc",
         {1, kNoMark, kNoMark},
         0,
         1},
        {"CR LF pieces of a line", "xy", 1, "\r\n\r", {1, 2, 0}, 0, "x\r\n\ry", {4, 5, 0}, 0, 4},
    };
    for (const InsertCase& c : cases) {
        ASSERT_EQ(load(c.text), 1) << c.name;
        set_marks(c.marks);
        cur_pos(kWindowTop) = pos_at(c.window_top);
        cur_pos(kCurrent) = pos_at(c.at);
        ASSERT_EQ(insert_bytes(c.insert, &cur_pos(kCurrent)), 1) << c.name;
        expect_edit(c.result, c.marks_after, c.window_top_after, c.current_after, c.name);
    }
}

TEST_F(Edit, CopiesOfTheSameTextKeepTheirSourceWhereverItLies) {
    struct Case {
        const char* name;
        uint32_t s, e, d;
        std::string result;
    };
    const std::vector<Case> cases = {
        {"source after d", 3, 6, 0, "defabcdef"},
        {"source before d", 0, 2, 4, "abcdabef"},
        {"d inside the source", 1, 4, 2, "abbcdcdef"},
        {"whole text at the end", 0, 6, 6, "abcdefabcdef"},
        {"whole text at the start", 0, 6, 0, "abcdefabcdef"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(load("abcdef"), 1);
        cur_pos(kCurrent) = pos_at(c.d);
        EXPECT_EQ(insert_copy(pos_at(c.s), pos_at(c.e), &cur_pos(kCurrent)), 1) << c.name;
        EXPECT_EQ(text(), c.result) << c.name;
        EXPECT_TRUE(designates(cur_pos(kCurrent), c.result, c.d + c.e - c.s)) << c.name;
        expect_ok();
    }
}

TEST_F(Edit, AnEndOfTextMarkIsNeverInserted) {
    ASSERT_EQ(load("abc"), 1);
    cur_pos(kCurrent) = pos_at(1);
    EXPECT_EQ(insert_bytes("x\x1ay", &cur_pos(kCurrent)), 0);
    EXPECT_EQ(text(), "abc");
    EXPECT_EQ(report_state().errors.size(), 1u);
    EXPECT_TRUE(designates(cur_pos(kCurrent), "abc", 1));
    expect_ok();
}

TEST_F(Edit, FlushingThreeTypedLettersPutsThemBeforeTheCursor) {
    const std::string t = "ab\r\ncd";
    ASSERT_EQ(load(t), 1);
    cur_pos(kCurrent) = pos_at(4);
    cur_pos(kWindowTop) = pos_at(4);
    PendingInsert& pi = store_state().pending;
    for (char c : std::string("xyz")) ASSERT_EQ(pending_put(&pi, static_cast<uint8_t>(c), 1), 1);
    ASSERT_EQ(pending_flush(&pi, &cur_pos(kCurrent)), 1);
    EXPECT_EQ(text(), "ab\r\nxyzcd");
    EXPECT_TRUE(designates(cur_pos(kCurrent), text(), 7));
    EXPECT_TRUE(designates(cur_pos(kWindowTop), text(), 4));
    EXPECT_EQ(pi.last, -1);
    EXPECT_EQ(pending_flush(&pi, &cur_pos(kCurrent)), 1);  // nothing held
    expect_ok();
}

TEST_F(Edit, FlushingAHeldLineEndSplitsTheLine) {
    ASSERT_EQ(load("abc\r\nd"), 1);
    cur_pos(kCurrent) = pos_at(3);  // on the CR
    PendingInsert& pi = store_state().pending;
    ASSERT_EQ(pending_put(&pi, 13, 1), 1);  // a CR is held with its LF
    EXPECT_EQ(pi.last, 1);
    ASSERT_EQ(pending_flush(&pi, &cur_pos(kCurrent)), 1);
    EXPECT_EQ(text(), "abc\r\n\r\nd");
    EXPECT_EQ(entry_at(0), 5);
    EXPECT_EQ(entry_at(1), 2);
    EXPECT_EQ(cur_pos(kCurrent).line, 1);
    EXPECT_EQ(cur_pos(kCurrent).offset, 0);
    expect_ok();
}

TEST_F(Edit, FlushingWithTheInsertionPointMovedBackLeavesTheCursorThere) {
    ASSERT_EQ(load("ab"), 1);
    store_state().slots[0].crlf = 1;  // a CR stands for CR LF
    cur_pos(kCurrent) = pos_at(1);
    PendingInsert& pi = store_state().pending;
    ASSERT_EQ(pending_put(&pi, 'x', 2), 1);
    ASSERT_EQ(pending_put(&pi, 13, 1), 1);
    ASSERT_EQ(pending_back(&pi), 1);
    ASSERT_EQ(pending_back(&pi), 1);  // before the CR LF
    ASSERT_EQ(pending_put(&pi, 'y', 1), 1);
    ASSERT_EQ(pending_back(&pi), 1);
    pending_delete(&pi);  // the y again
    ASSERT_EQ(pending_forward(&pi), 1);
    ASSERT_EQ(pending_back(&pi), 1);
    ASSERT_EQ(pending_flush(&pi, &cur_pos(kCurrent)), 1);
    EXPECT_EQ(text(), "axx\r\nb");
    EXPECT_TRUE(designates(cur_pos(kCurrent), text(), 3));  // two before the end of "xx\r\n"
    expect_ok();
}

TEST_F(Edit, APendingInsertNeverGrowsPastItsBuffer) {
    PendingInsert& pi = store_state().pending;
    store_state().slots[0].crlf = 1;
    ASSERT_EQ(pending_put(&pi, 'a', 1023), 1);
    EXPECT_EQ(pending_put(&pi, 13, 1), 0);  // two bytes do not fit
    EXPECT_EQ(pi.last, 1022);
    EXPECT_EQ(pending_put(&pi, 'b', 1), 1);
    EXPECT_EQ(pending_put(&pi, 'c', 1), 0);
    EXPECT_EQ(pi.last, 1023);
}

struct DeleteCase {
    const char* name;
    std::string text;
    uint32_t a, b;
    std::vector<int> marks;
    std::string result;
    std::vector<int> marks_after;
};

TEST_F(Edit, DeletionMovesPositionsOutOfTheSpanToItsStart) {
    const std::vector<DeleteCase> cases = {
        {"inside a line; a marker at b ends at a", "abcdef", 1, 3, {2, 3, 5}, "adef", {1, 1, 3}},
        {"across lines merges the first and last",
         "ab\r\ncd\r\nef",
         1,
         5,
         {4, 5, 8},
         "ad\r\nef",
         {1, 1, 4}},
        {"a = b changes nothing", "abc", 1, 1, {1, 2, 0}, "abc", {1, 2, 0}},
        {"a line end", "ab\r\ncd", 2, 4, {4, 2, 6}, "abcd", {2, 2, 4}},
        {"a lone CR meets an LF", "ab\rX\ncd", 3, 4, {3, 4, 5}, "ab\r\ncd", {4, 4, 4}},
        {"everything", "ab\r\ncd", 0, 6, {3, 6, kNoMark}, "", {0, 0, kNoMark}},
        {"the last line end", "ab\r\n", 2, 4, {4, 0, kNoMark}, "ab", {2, 0, kNoMark}},
        {"a line by itself: its LF meets the CR",
         "a\r\nb\n\nc",
         3,
         5,
         {5, 6, 7},
         "a\r\n\nc",
         {3, 4, 5}},
        {"an LF left at the text start", "ab\ncd", 0, 2, {2, 3, 4}, "\ncd", {0, 1, 2}},
        {"a lone CR meets the last line's LF",
         "x\rY\n",
         2,
         3,
         {3, 4, kNoMark},
         "x\r\n",
         {3, 3, kNoMark}},
    };
    for (const DeleteCase& c : cases) {
        ASSERT_EQ(load(c.text), 1) << c.name;
        set_marks(c.marks);
        TextPos a = pos_at(c.a);
        TextPos b = pos_at(c.b);
        cur_pos(kCurrent) = b;
        ASSERT_EQ(delete_span(&a, b), 1) << c.name;
        EXPECT_EQ(text(), c.result) << c.name;
        expect_marks(c.result, c.marks_after, c.name);
        expect_ok();
    }
}

// A span longer than its start's address (a big block, the text near the
// start of its area): the positions inside it still end at a, not below it.
TEST_F(Edit, ASpanLongerThanTheAddressOfItsStartMovesItsPositionsToItsStart) {
    setup(0x2000);
    const uint32_t n = store_state().text_start + 4000;
    const std::string t = numbered_lines(n / 40 + 1, 40).substr(0, n) + "\r\nend";
    ASSERT_EQ(load(t), 1);
    ASSERT_FALSE(cur_pos(kBottom).paged);
    set_marks({1, static_cast<int>(n / 2), static_cast<int>(n + 2)});
    TextPos a = pos_at(0);
    ASSERT_EQ(delete_span(&a, pos_at(n)), 1);
    EXPECT_EQ(text(), "\r\nend");
    expect_marks("\r\nend", {0, 0, 2}, "whole-text span");
    expect_ok();
}

// Erase deletes from Current itself: when an LF meets a lone CR there, the
// named position goes past the joined pair once, like a local one.
TEST_F(Edit, DeleteSpanFromCurrentStepsPastAJoinedPairOnce) {
    for (bool named : {true, false}) {
        ASSERT_EQ(load("x\rab\ncd\n"), 1);
        cur_pos(kCurrent) = pos_at(2);
        TextPos local = pos_at(2);
        TextPos* a = named ? &cur_pos(kCurrent) : &local;
        ASSERT_EQ(delete_span(a, pos_at(4)), 1);
        EXPECT_EQ(text(), "x\r\ncd\n");
        EXPECT_EQ(index_of(*a), 3) << named;
        EXPECT_EQ(a->line, 1) << named;
        EXPECT_EQ(a->offset, 0) << named;
        expect_ok();
    }
}

// Current is a, the span's start; the markers give the rules for positions
// inside the span, at its end and after it.
struct ReplaceCase {
    const char* name;
    std::string text;
    uint32_t a, b;
    std::string bytes;
    std::vector<int> marks;
    uint32_t window_top;
    std::string result;
    std::vector<int> marks_after;
    uint32_t window_top_after;
    uint32_t current_after;
};

TEST_F(Edit, ReplacementPutsTheSpanInsideAtItsStartAndTheRestAfterTheNewBytes) {
    const std::vector<ReplaceCase> cases = {
        {"same length, in place", "abcdef", 1, 4, "XYZ", {2, 4, 5}, 0, "aXYZef", {1, 4, 5}, 0, 1},
        {"longer on one line", "abcdef", 1, 3, "WXYZ", {2, 3, 0}, 0, "aWXYZdef", {1, 5, 0}, 0, 1},
        {"shorter on one line", "abcdef", 1, 5, "Q", {2, 4, 5}, 0, "aQf", {1, 1, 2}, 0, 1},
        {"no new bytes: a deletion", "abcdef", 1, 3, "", {2, 3, 5}, 0, "adef", {1, 1, 3}, 0, 1},
        {"across lines, a line break in the new bytes",
         "ab\r\ncd\r\nef",
         1,
         5,
         "1\r\n2",
         {4, 5, 8},
         0,
         "a1\r\n2d\r\nef",
         {1, 5, 8},
         0,
         1},
        {"a = b: an insertion with its tie rules",
         "abc",
         1,
         1,
         "XY",
         {1, 2, 0},
         1,
         "aXYbc",
         {3, 4, 0},
         1,
         1},
        {"WindowTop at b follows the new bytes",
         "ab\r\ncd",
         1,
         4,
         "ZZ\r\n",
         {4, 5, 0},
         4,
         "aZZ\r\ncd",
         {5, 6, 0},
         5,
         1},
        {"the new LF meets a lone CR before a",
         "x\ra\rb",
         2,
         4,
         "\nQ",
         {3, 4, 0},
         0,
         "x\r\nQb",
         {3, 4, 0},
         0,
         3},
        {"the new LF meets the lone CR that ends the old text",
         "xa\rb",
         1,
         3,
         "\nQ",
         {2, 3, 0},
         0,
         "x\nQb",
         {1, 3, 0},
         0,
         1},
        {"the new CR meets an LF at b",
         "ab\ncd",
         1,
         2,
         "Z\r",
         {2, 3, 0},
         0,
         "aZ\r\ncd",
         {4, 4, 0},
         0,
         1},
    };
    for (const ReplaceCase& c : cases) {
        ASSERT_EQ(load(c.text), 1) << c.name;
        set_marks(c.marks);
        cur_pos(kWindowTop) = pos_at(c.window_top);
        cur_pos(kCurrent) = pos_at(c.a);
        ASSERT_EQ(replace(&cur_pos(kCurrent), c.b, c.bytes), 1) << c.name;
        EXPECT_TRUE(report_state().errors.empty()) << c.name;
        expect_edit(c.result, c.marks_after, c.window_top_after, c.current_after, c.name);
    }
}

// The new bytes go in before the old ones leave, so a text that cannot take
// the result (an end-of-text mark in the new bytes) keeps what it had:
// bytes, positions and all. Lines joined or grown past 16 bits are taken.
TEST_F(Edit, ARefusedReplacementLeavesEverythingAsItWas) {
    const std::string line(40000, 'x');
    struct Case {
        const char* name;
        std::string text;
        uint32_t a, b;
        std::string bytes;
        int ok;
    };
    const std::vector<Case> cases = {
        {"an end-of-text mark", "abc", 1, 2, "\x1a", 0},
        {"two lines joined past 16 bits", line + "\r\n" + line, 39999, 40002, "y", 1},
        {"one line grown past 16 bits, in place", std::string(65530, 'x') + "\r\n", 1, 2, "1234567",
         1},
        {"a new CR pairs with an LF at b, the join past 16 bits",
         std::string(65000, 'x') + "\r\nw\nz", 64800, 65003, std::string(800, 'y') + "\r", 1},
        {"a new LF pairs with the old lone CR, then passes to a long line",
         std::string(65534, 'x') + "\rq\rb", 65535, 65537, "\nZ", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(load(c.text), 1);
        const std::vector<int> marks = {static_cast<int>(c.a) + 1, static_cast<int>(c.b), kNoMark};
        set_marks(marks);
        cur_pos(kWindowTop) = pos_at(c.b);
        cur_pos(kCurrent) = pos_at(c.a);
        reset_report();
        EXPECT_EQ(replace(&cur_pos(kCurrent), c.b, c.bytes), c.ok);
        if (c.ok) {
            std::string want = c.text;
            want.replace(c.a, c.b - c.a, c.bytes);
            EXPECT_EQ(text(), want);
            EXPECT_TRUE(report_state().errors.empty());
            expect_ok();
        } else {
            EXPECT_EQ(report_state().errors.size(), 1u);
            expect_edit(c.text, marks, c.b, c.a, c.name);
        }
    }
}

// Dropping an LF that paired with a lone CR: every position keeps its
// character, and only a real pair with no LF after it is split.
TEST_F(Edit, SplittingAPairKeepsEveryPositionOnItsCharacter) {
    ASSERT_EQ(load("ab\r\ncd"), 1);
    set_marks({2, 4, 5});
    cur_pos(kWindowTop) = pos_at(4);
    cur_pos(kCurrent) = pos_at(4);
    ASSERT_EQ(split_pair_before(&cur_pos(kCurrent)), 1);
    expect_edit("ab\rcd", {2, 3, 4}, 3, 3, "split");
    struct Case {
        std::string text;
        uint32_t p;
    };
    for (const Case& c :
         {Case{"ab\rcd", 3}, Case{"ab\ncd", 3}, Case{"ab\r\n\ncd", 4}, Case{"ab\r\ncd", 5}}) {
        ASSERT_EQ(load(c.text), 1);
        TextPos p = pos_at(c.p);
        EXPECT_EQ(split_pair_before(&p), 0) << c.text;
        EXPECT_EQ(text(), c.text);
        expect_ok();
    }
}

TEST_F(Edit, ACopyOfMoreLinesThanSixteenBitsGoesIn) {
    setup(0x700);  // a 14 KB text area: the copy goes in by many pieces
    const std::string t(70000, '\r');
    ASSERT_EQ(load(t), 1);
    cur_pos(0) = pos_at(60000);
    cur_pos(kCurrent) = pos_at(10);
    make_current_resident();
    ASSERT_EQ(insert_copy(cur_pos(kTop), cur_pos(kBottom), &cur_pos(kCurrent)), 1);
    const std::string want = t.substr(0, 10) + t + t.substr(10);
    EXPECT_EQ(text(), want);
    EXPECT_EQ(cur_pos(kBottom).line, 140000u);
    EXPECT_TRUE(designates(cur_pos(0), want, 130000));
    EXPECT_TRUE(designates(cur_pos(kCurrent), want, 70010));
    EXPECT_TRUE(report_state().errors.empty());
    expect_ok();
}

// Insertions that need more room than memory and the swap file give: what
// fits goes in, then "out of swap space".
class OutOfSwap : public Edit {
   protected:
    void TearDown() override {
        struct rlimit unlimited = {RLIM_INFINITY, RLIM_INFINITY};
        setrlimit(RLIMIT_FSIZE, &unlimited);
        std::signal(SIGXFSZ, SIG_DFL);
        Edit::TearDown();
    }
    // Copies the whole text to its end twice; the second copy cannot fit.
    void fill(const char* name) {
        const std::string t = numbered_lines(300, 60);  // 19 KB in a 31 KB text area
        ASSERT_EQ(load(t), 1);
        reset_report();
        std::string want = t;
        int ok = 1;
        for (int round = 0; round < 2 && ok; ++round) {
            cur_pos(kCurrent) = cur_pos(kBottom);
            make_current_resident();
            ok = insert_copy(cur_pos(kTop), cur_pos(kBottom), &cur_pos(kCurrent));
            std::string now = text();
            ASSERT_GE(now.size(), want.size()) << name;
            ASSERT_EQ(now.substr(0, want.size()), want) << name;
            std::string added = now.substr(want.size());
            EXPECT_EQ(added, want.substr(0, added.size())) << name;
            if (!ok) {
                EXPECT_LT(added.size(), want.size()) << name;
            }
            want = now;
            expect_ok();
        }
        EXPECT_EQ(ok, 0) << name;
        ASSERT_FALSE(report_state().errors.empty()) << name;
        EXPECT_EQ(report_state().errors.back(), "out of swap space") << name;
    }
};

TEST_F(OutOfSwap, NoSwapFileCanBeMade) {
    std::snprintf(::setup().swap_path, sizeof ::setup().swap_path, "%snone/", dir_.c_str());
    setenv("TMPDIR", (dir_ + "none either").c_str(), 1);  // nor the fall-back
    fill("no directory");
    unsetenv("TMPDIR");
    EXPECT_EQ(report_state().errors.front(), "can't open swap file");
}

TEST_F(OutOfSwap, TheSwapFileFillsUp) {
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = {24 * 1024, RLIM_INFINITY};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    fill("swap limit");
    EXPECT_EQ(report_state().errors.front(), "error writing to swap file");
    EXPECT_GT(store_state().stats.swap_written_bytes, 0u);
}

// Held text that starts with an LF, flushed after a lone CR with the
// insertion point before that LF: the LF joins the CR, and the cursor lands
// after the pair, never between its two bytes.
TEST_F(Edit, AFlushedLfThatJoinsALoneCrLeavesTheCursorAfterThePair) {
    ASSERT_EQ(load("ab\rcd"), 1);
    cur_pos(kCurrent) = pos_at(3);
    PendingInsert* pi = &store_state().pending;
    ASSERT_EQ(pending_put(pi, '\n', 1), 1);
    ASSERT_EQ(pending_put(pi, 'x', 1), 1);
    ASSERT_EQ(pending_back(pi), 1);
    ASSERT_EQ(pending_back(pi), 1);
    ASSERT_EQ(pending_flush(pi, &cur_pos(kCurrent)), 1);
    EXPECT_EQ(text(), "ab\r\nxcd");
    EXPECT_EQ(index_of(cur_pos(kCurrent)), 4);
    expect_ok();
}

// Typing into a small file while the file after it fills memory: the room
// comes from paging out the file above, though the cursor lies within one
// buffer of both ends of its own text.
TEST_F(Edit, RoomForASmallFileComesFromTheFileAboveIt) {
    setup(0x800);
    ASSERT_EQ(load("tiny\r\n", "a.txt"), 1);
    std::string big(15000, 'B');  // both fit: the switch moves them in memory
    for (size_t i = 50; i < big.size(); i += 60) big[i] = '\r';
    ASSERT_EQ(load_other(big, "b.txt"), 1);
    ASSERT_EQ(switch_to_file(&view_, 0), 1);
    ASSERT_LT(room_after_current(), 3000u);
    TextPos& cur = cur_pos(kCurrent);
    PendingInsert* pi = &store_state().pending;
    std::string typed;
    for (int round = 0; round < 4; ++round) {
        ASSERT_EQ(pending_put(pi, 't', 1000), 1);
        ASSERT_EQ(pending_flush(pi, &cur), 1) << round;
        typed += std::string(1000, 't');
    }
    EXPECT_EQ(text(0), typed + "tiny\r\n");
    EXPECT_TRUE(report_state().errors.empty());
    expect_ok();
    ASSERT_EQ(switch_to_file(&view_, 1), 1);
    EXPECT_EQ(text(1), big);
    expect_ok();
}

// The LF that meets a lone CR is the last byte in memory, the rest of the
// text paged out: the positions on it go past it into the paged text.
TEST_F(Edit, PositionsPastAJoinedLfAtTheEndOfMemoryArePagedAfterIt) {
    setup(0x700);
    std::string t = numbered_lines(800, 20);
    ASSERT_EQ(load(t), 1);
    ASSERT_TRUE(cur_pos(kBottom).paged);
    const uint32_t e = store_state().text_end - cur_pos(kTop).addr;  // the last byte held
    t.replace(e - 2, 3, "\rX\n");
    ASSERT_EQ(load(t), 1);
    ASSERT_EQ(store_state().text_end - cur_pos(kTop).addr, e);
    TextPos a = pos_at(e - 1);
    TextPos b = pos_at(e);
    cur_pos(kCurrent) = b;
    cur_pos(0) = a;
    ASSERT_EQ(delete_span(&a, b), 1);
    t.erase(e - 1, 1);
    EXPECT_EQ(text(), t);
    EXPECT_TRUE(cur_pos(kCurrent).paged);
    EXPECT_TRUE(designates(cur_pos(kCurrent), t, e));
    EXPECT_TRUE(designates(cur_pos(0), t, e));
    expect_ok();
}

}  // namespace
