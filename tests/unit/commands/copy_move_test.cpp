// Copy, Move, Zap and Undelete on the headless screen, through the range
// prompt's keys: where the text and the cursor end, the refusals, the
// undelete buffer at its capacity, markers in a zapped range, and the same
// commands on a file several times the memory block, against a model.
#include "commands/copy_move.h"

#include <gtest/gtest.h>

#include <string>

#include "../editor/edit_window_fixture.h"
#include "platform/report.h"
#include "store/swap.h"

namespace {

// Fixture for the commands that ask for a range. The helpers put the cursor on the same scale as
// the text: both are byte indexes into the string that text() returns.
class Blocks : public EditWindowTest {
   protected:
    // The answers to the range prompt are queued before the call, because the command reads them
    // itself before it returns. The commands are called directly, without the editing loop, so
    // settle() follows here.
    void run(void (*command)(View&, int), std::initializer_list<KeyCode> k) {
        keys(k);
        command(v(), 1);
        settle();
    }
    int64_t cursor() { return index_of(current()); }
    const std::vector<std::string>& errors() { return report_state().errors; }
};

TEST_F(Blocks, CopyTopToBottomAtTheTopDoublesTheFile) {
    const std::string t = "one\r\ntwo\r\n";
    open(t);
    // T and B take the whole text as the range, with the cursor on its first byte. Copy accepts
    // that place, while Move refuses a cursor on either end of its range.
    run(copy_command, {'T', 'B'});
    EXPECT_EQ(text(), t + t);
    EXPECT_EQ(cursor(), 0);
    EXPECT_EQ(v().row, 1);
    EXPECT_EQ(v().col, 1);
    // The screen must show the copy too: the third row is the first line of the second "one, two"
    // pair.
    EXPECT_EQ(rows()[2], "one" + std::string(kEoln));
    expect_consistent();
    expect_ok();
}

// The range is bytes 1 to 5, "bcdef", and the cursor stands before "d". The result is "abc" +
// "bcdef" + "defgh": the insertion splits the range, yet the copy holds it unsplit. The cursor
// stays at 3, in front of the copy.
TEST_F(Blocks, CopyWithTheCursorInsideCopiesTheRangeAsItWas) {
    open("abcdefgh\r\n");
    // The second index counts from 0, so index 0 is the marker typed as '1' at the prompt.
    named(0, 0) = pos_at(1);  // marker 1 on "b"
    named(0, 1) = pos_at(6);  // marker 2 on "g"
    place(3);
    run(copy_command, {'1', '2'});
    EXPECT_EQ(text(), "abcbcdefdefgh\r\n");
    EXPECT_EQ(cursor(), 3);
    EXPECT_EQ(v().col, 4);
    expect_consistent();
}

TEST_F(Blocks, MoveBeforeAndAfterTheCursorAndRefusedInside) {
    struct Case {
        const char* what;
        uint32_t m1, m2, at;
        const char* after;
        int64_t cursor;
        bool refused;
    };
    // With the range before the cursor, "bc" leaves bytes 1 and 2, so the cursor at 6 slides to 4
    // and the text goes in there: "adef" + "bc" + "gh". Both ends of the range count as inside it,
    // so a cursor at 2 or at 5 is refused for the range 2 to 5.
    const Case cases[] = {
        {"range after the cursor", 4, 6, 1, "aefbcdgh\r\n", 1, false},
        {"range before the cursor", 1, 3, 6, "adefbcgh\r\n", 4, false},
        {"cursor on the range's start", 2, 5, 2, "abcdefgh\r\n", 2, true},
        {"cursor on the range's end", 2, 5, 5, "abcdefgh\r\n", 5, true},
        {"cursor inside", 2, 5, 3, "abcdefgh\r\n", 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The reported errors pile up, so they are cleared for each case. Otherwise the count
        // checked below would include refusals from earlier cases.
        reset_report();
        open("abcdefgh\r\n");
        named(0, 0) = pos_at(c.m1);
        named(0, 1) = pos_at(c.m2);
        place(c.at);
        run(move_command, {'1', '2'});
        EXPECT_EQ(text(), c.after);
        EXPECT_EQ(cursor(), c.cursor);
        ASSERT_EQ(errors().size(), c.refused ? 1u : 0u);
        if (c.refused) {
            EXPECT_EQ(errors()[0], "destination lies inside source");
        }
        EXPECT_EQ(undelete_count(), 0);  // Move keeps nothing for Undelete
        expect_consistent();
        expect_ok();
    }
}

// The range 5 to 9 is "cut ", end not included. The cursor starts outside it at 2 and goes to
// where the text was removed. Undelete inserts at the cursor, leaves the cursor in front of the
// inserted text and keeps the buffer, so a second Undelete puts in the same four bytes again.
TEST_F(Blocks, ZapThenUndeleteTwice) {
    open("keep cut this\r\nrest\r\n");
    named(0, 2) = pos_at(7);  // marker 3 inside the range collapses to its start
    named(0, 0) = pos_at(5);
    named(0, 1) = pos_at(9);
    place(2);
    run(zap_command, {'1', '2'});
    EXPECT_EQ(text(), "keep this\r\nrest\r\n");
    EXPECT_EQ(undeleted(), "cut ");
    EXPECT_EQ(cursor(), 5);
    EXPECT_EQ(v().col, 6);
    EXPECT_EQ(index_of(named(0, 2)), 5);
    expect_consistent();
    run(undelete_command, {});
    run(undelete_command, {});
    EXPECT_EQ(text(), "keep cut cut this\r\nrest\r\n");
    EXPECT_EQ(cursor(), 5);
    EXPECT_EQ(undeleted(), "cut ");
    EXPECT_EQ(row(1), "keep cut cut this" + std::string(kEoln));
    expect_consistent();
    expect_ok();
}

TEST_F(Blocks, UndeleteOfAnEmptyBufferInsertsNothing) {
    open("text\r\n");
    run(undelete_command, {});
    EXPECT_EQ(text(), "text\r\n");
    // An Undelete with nothing to insert must not mark the file as changed either.
    EXPECT_EQ(store_state().slots[0].changed, 0);
}

TEST_F(Blocks, ZapAtTheBufferCapacity) {
    const uint32_t capacity = store_state().undelete_size;
    ASSERT_EQ(capacity, 4096u);
    const std::string body(capacity, 'z');
    struct Case {
        const char* what;
        uint32_t length;
        KeyCode answer;  // to "ok to delete anyway?", 0 = not asked
        bool deleted;
        bool saved;
    };
    // With a buffer of 4,096 bytes, 4,092 are saved without a question and 4,093 bring it up.
    // After y the text is deleted but not saved, so the earlier "a" is still what Undelete would
    // insert.
    const Case cases[] = {
        {"capacity - 4 fits silently", capacity - 4, 0, true, true},
        {"capacity - 3 asks; N keeps all", capacity - 3, 'N', false, false},
        {"capacity - 3 asks; y deletes, the buffer keeps its text", capacity - 3, 'y', true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open("ab" + body + "\r\n");
        // Something small in the buffer first.
        named(0, 0) = pos_at(1);
        run(zap_command, {'T', '1'});
        ASSERT_EQ(undeleted(), "a");
        // The first zap took the "a", so the text now begins with "b" and the marker is set anew.
        // The range from the top is then "b" and length - 1 of the z's.
        named(0, 0) = pos_at(c.length);
        std::vector<uint16_t> k = script_keys({'T', '1'});
        // The answer is queued just for the cases that expect the question. A question that fails
        // to come leaves its key unread, and the check for an empty script catches that.
        if (c.answer) k.push_back(key_word_of(c.answer));
        use_key_script(k);
        zap_command(v(), 1);
        EXPECT_EQ(keyboard_script_left(), 0);
        const std::string all = "b" + body + "\r\n";
        EXPECT_EQ(text(), c.deleted ? all.substr(c.length) : all);
        EXPECT_EQ(undeleted(), c.saved ? all.substr(0, c.length) : "a");
        expect_consistent();
        expect_ok();
    }
}

TEST_F(Blocks, ACopyPastSixteenBitLineNumbersGoesInWhole) {
    setup(0x700);  // a 28 KB block: the copy pages all the way
    std::string t;
    for (int i = 0; i < 40000; ++i) t += "l\r\n";
    open(t);
    run(copy_command, {'T', 'B'});
    EXPECT_EQ(text(), t + t);
    EXPECT_TRUE(errors().empty());
    EXPECT_EQ(cur_pos(kBottom).line, 80000u);
    expect_consistent();
    expect_ok();
}

// A 64 KB block and a text of 270 KB: most of it paged out.
class PagedBlocks : public Blocks {
   protected:
    // model_ is a plain string that gets the same edits as the file, so text() can be compared
    // with it after each command.
    void SetUp() override {
        Blocks::SetUp();
        // Long lines: the 64 KB block's line table holds 8,190 of them.
        for (int i = 0; i < 3000; ++i) {
            // A line is 96 to 99 bytes long, which makes about 296,000 bytes in 3,000 lines. Even
            // the last doubling in these tests, to some 6,600 lines, stays below the table's
            // limit.
            model_ +=
                "line " + std::to_string(i) + " of the paged text" + std::string(70, '.') + "\r\n";
        }
        ASSERT_GT(model_.size(), 270000u);
        open(model_);
    }
    // Finding a far position may move other text through the block, so the text at the cursor is
    // made resident before a command runs.
    void mark_at(int k, uint32_t index) {
        TextPos p = pos_at(index);
        named(0, k) = p;
        make_current_resident();
    }
    void check() {
        EXPECT_EQ(text(), model_);
        expect_ok();
    }
    std::string model_;
};

// 4,000 bytes stay under the 4,092 that are saved without a question, so the two marker keys are
// all the zap needs.
TEST_F(PagedBlocks, ZapSavesPagedTextFromTheSwapFileAndUndeleteBringsItBack) {
    const uint32_t from = 250000;
    mark_at(0, from);
    mark_at(1, from + 4000);
    // Without this check the test could pass on text that was in memory all along, and prove
    // nothing about the swap file.
    ASSERT_TRUE(named(0, 0).paged || named(0, 1).paged) << "the range should be paged out";
    run(zap_command, {'1', '2'});
    EXPECT_EQ(undeleted(), model_.substr(from, 4000));
    model_.erase(from, 4000);
    check();
    EXPECT_EQ(cursor(), from);
    place(0);
    run(undelete_command, {});
    model_.insert(0, undeleted());
    check();
    EXPECT_EQ(cursor(), 0);
}

TEST_F(PagedBlocks, CopyAndMoveAtBothEnds) {
    // The tail copied to the top.
    const uint32_t tail = static_cast<uint32_t>(model_.size()) - 30000;
    mark_at(0, tail);
    ASSERT_TRUE(named(0, 0).paged) << "the range should be paged out";
    run(copy_command, {'1', 'B'});
    model_ = model_.substr(tail) + model_;
    check();
    EXPECT_EQ(cursor(), 0);
    // The head moved to the bottom.
    place(static_cast<uint32_t>(model_.size()));
    // The 70,000 bytes to be moved are more than the 64 KB block, so the range cannot be in memory
    // as a whole.
    mark_at(1, 70000);
    run(move_command, {'T', '2'});
    model_ = model_.substr(70000) + model_.substr(0, 70000);
    check();
    EXPECT_EQ(cursor(), static_cast<int64_t>(model_.size()) - 70000);
    // The whole file, several times the block, copied at the bottom.
    place(static_cast<uint32_t>(model_.size()));
    run(copy_command, {'T', 'B'});
    model_ += model_;
    check();
    // The model has doubled by now, so half its size is the old end of the file, where the copy
    // begins and the cursor stays.
    EXPECT_EQ(cursor(), static_cast<int64_t>(model_.size() / 2));
    expect_consistent();
}

}  // namespace
