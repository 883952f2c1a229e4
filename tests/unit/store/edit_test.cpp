// Typed text, range insertion and deletion: the bytes, the line table and
// where every named position ends up, including the refusals that must leave
// the text as it was.
#include "store/edit.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/report.h"
#include "store/check.h"
#include "store/slots.h"
#include "store/swap.h"
#include "store/textpos.h"
#include "store_fixture.h"

namespace {

class Editing : public StoreTest {
   protected:
    PendingInsert* pi() { return &store_state().pending; }
    TextPos& cur() { return cur_pos(kCurrent); }
    void type(const std::string& s) {
        for (char c : s) {
            if (c == '\n') continue;  // "\r\n" in the literal is one Enter
            ASSERT_EQ(pending_put(pi(), static_cast<uint8_t>(c), 1), 1);
        }
    }
    // Inserts bytes from the undelete buffer at the destination.
    int insert_bytes(const std::string& bytes, TextPos* d) {
        uint32_t at = store_state().undelete_buffer;
        for (size_t i = 0; i < bytes.size(); ++i)
            put_byte(at + static_cast<uint32_t>(i), static_cast<uint8_t>(bytes[i]));
        TextPos s;
        s.addr = at;
        TextPos e;
        e.addr = at + static_cast<uint32_t>(bytes.size());
        return insert_copy(s, e, d);
    }
    const std::vector<std::string>& errors() { return report_state().errors; }
};

TEST_F(Editing, FlushPutsTypedLettersBeforeTheCursorCharacter) {
    ASSERT_EQ(load("abc\r\nxyz"), 1);
    cur() = pos_at(1);
    cur_pos(kWindowTop) = pos_at(1);  // as if the window started there
    type("XYZ");
    ASSERT_EQ(pending_flush(pi(), &cur()), 1);
    EXPECT_EQ(text(), "aXYZbc\r\nxyz");
    EXPECT_EQ(index_of(cur()), 4);
    EXPECT_EQ(index_of(cur_pos(kWindowTop)), 1);
    EXPECT_EQ(pi()->last, -1);
    expect_ok();
}

TEST_F(Editing, FlushedEnterSplitsTheLine) {
    ASSERT_EQ(load("abcd\r\n"), 1);
    cur() = pos_at(2);
    type("\r\n");
    ASSERT_EQ(pending_flush(pi(), &cur()), 1);
    EXPECT_EQ(text(), "ab\r\ncd\r\n");
    EXPECT_EQ(entry_at(0), 4);
    EXPECT_EQ(entry_at(1), 4);
    EXPECT_EQ(cur().line, 1);
    EXPECT_EQ(cur().offset, 0);
    expect_ok();
}

TEST_F(Editing, FlushWithTheInsertionPointMovedBack) {
    ASSERT_EQ(load("ab"), 1);
    cur() = pos_at(1);
    type("1234");
    ASSERT_EQ(pending_back(pi()), 1);
    ASSERT_EQ(pending_back(pi()), 1);
    ASSERT_EQ(pending_flush(pi(), &cur()), 1);
    EXPECT_EQ(text(), "a1234b");
    EXPECT_EQ(index_of(cur()), 3);
    expect_ok();
}

TEST_F(Editing, PendingRecordStaysInsideItsBuffer) {
    ASSERT_EQ(load(""), 1);
    EXPECT_EQ(pending_put(pi(), 'a', 1000), 1);
    EXPECT_EQ(pending_put(pi(), '\r', 13), 0);  // 26 more bytes do not fit
    EXPECT_EQ(pending_put(pi(), '\r', 12), 1);
    EXPECT_EQ(pi()->last, 1023);
    EXPECT_EQ(pending_put(pi(), 'b', 1), 0);
    EXPECT_EQ(pending_forward(pi()), 0);
    pending_clear(pi());
    EXPECT_EQ(pending_back(pi()), 0);
}

TEST_F(Editing, TieRulesAtTheInsertionPoint) {
    ASSERT_EQ(load("hello"), 1);
    TextPos d = pos_at(0);  // at Top
    cur() = pos_at(0);
    cur_pos(0) = pos_at(0);  // marker 1 at the insertion point
    cur_pos(1) = pos_at(3);
    cur_pos(kWindowTop) = pos_at(0);
    ASSERT_EQ(insert_bytes(">>", &d), 1);
    EXPECT_EQ(text(), ">>hello");
    EXPECT_EQ(index_of(cur_pos(kTop)), 0);
    EXPECT_EQ(index_of(d), 2);
    EXPECT_EQ(index_of(cur()), 2);
    EXPECT_EQ(index_of(cur_pos(0)), 2);
    EXPECT_EQ(index_of(cur_pos(1)), 5);
    EXPECT_EQ(index_of(cur_pos(kWindowTop)), 0);
    EXPECT_FALSE(is_set(cur_pos(2)));
    expect_ok();
}

TEST_F(Editing, DeletionMovesPositionsInsideToItsStart) {
    ASSERT_EQ(load("one\r\ntwo\r\nthree\r\n"), 1);
    TextPos a = pos_at(2);   // "e" of one
    TextPos b = pos_at(12);  // "r" of three
    cur_pos(0) = pos_at(6);  // inside
    cur_pos(1) = b;          // exactly at b
    cur() = pos_at(14);      // after, same line
    ASSERT_EQ(delete_span(&a, b), 1);
    EXPECT_EQ(text(), "onree\r\n");
    EXPECT_EQ(entry_at(0), 2 + (7 - 2));  // a.offset + (old entry of b's line - b.offset)
    EXPECT_EQ(index_of(cur_pos(0)), 2);
    EXPECT_EQ(cur_pos(1).line, 0);
    EXPECT_EQ(cur_pos(1).offset, 2);
    EXPECT_EQ(index_of(cur()), 4);
    EXPECT_EQ(cur().offset, 4);
    expect_ok();
    TextPos same = pos_at(1);
    ASSERT_EQ(delete_range(same, same), 1);
    EXPECT_EQ(text(), "onree\r\n");
}

TEST_F(Editing, DeletionToAPagedOutBottomKeepsTheMark) {
    setup(0x800);
    std::string t;
    while (t.size() < 40000) t += "some text of the file\r\n";
    ASSERT_EQ(load(t), 1);
    ASSERT_TRUE(cur_pos(kBottom).paged);
    cur_pos(0) = pos_at(30000);  // a marker inside the span
    TextPos a = pos_at(100);     // (a local position is good until the next paging)
    ASSERT_TRUE(cur_pos(0).paged);
    ASSERT_EQ(delete_span(&a, cur_pos(kBottom)), 1);
    EXPECT_EQ(text(), t.substr(0, 100));
    EXPECT_EQ(cur_pos(kBottom).line, 100 / 23);
    EXPECT_EQ(index_of(cur_pos(0)), 100);
    expect_ok();
}

// CR and LF that meet through an edit become one line end; no position is
// left between them.
TEST_F(Editing, CrAndLfThatMeetBecomeOneLineEnd) {
    struct Case {
        const char* what;
        std::string text;
        int64_t at;
        std::string insert;  // empty: delete `del` bytes at `at`
        int64_t del;
        std::string want;
        int64_t cursor;
    };
    const std::vector<Case> cases = {
        {"lone CR inserted before a lone LF", "ab\ncd", 2, "\r", 0, "ab\r\ncd", 4},
        {"LF inserted after a lone CR", "ab\rcd", 3, "\nxy", 0, "ab\r\nxycd", 6},
        {"deletion between a lone CR and a lone LF", "ab\rXY\ncd", 3, "", 2, "ab\r\ncd", 4},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(load(c.text), 1);
        cur() = pos_at(static_cast<uint32_t>(c.at));
        cur_pos(kWindowTop) = cur();
        if (c.insert.empty()) {
            TextPos a = cur();
            cur() = pos_at(static_cast<uint32_t>(c.at + c.del));
            ASSERT_EQ(delete_span(&a, cur()), 1) << c.what;
        } else {
            ASSERT_EQ(insert_bytes(c.insert, &cur()), 1) << c.what;
        }
        EXPECT_EQ(text(), c.want) << c.what;
        EXPECT_EQ(index_of(cur()), c.cursor) << c.what;
        std::string why;
        EXPECT_TRUE(check_store(&why)) << c.what << ": " << why;
    }
}

TEST_F(Editing, InsertionBiggerThanRoomAndSwapInsertsWhatFits) {
    setup(0x800);
    std::snprintf(store_state().settings.swap_path, kPathMax, "%s",
                  (dir_ + "no/such/dir/").c_str());
    ASSERT_EQ(load("start\r\n"), 1);
    uint32_t room = room_after_current();
    // From the undelete buffer, 4000 bytes at a time, until nothing fits.
    int r = 1;
    size_t inserted = 0;
    while (r && inserted < room + 500) {
        r = insert_bytes(std::string(4000, 'b'), &cur());
        if (r) inserted += 4000;
    }
    EXPECT_EQ(r, 0);
    ASSERT_GE(errors().size(), 2u);
    EXPECT_EQ(errors()[errors().size() - 2], "can't open swap file");
    EXPECT_EQ(errors().back(), "out of swap space");
    EXPECT_EQ(room_after_current(), 0u);
    EXPECT_EQ(text().size(), 7u + room);  // what fitted stays
    expect_ok();
}

TEST_F(Editing, PieceWithTooManyLineEndsIsTakenBackOut) {
    setup(0x800);  // 4096 lines at most
    ASSERT_EQ(load("keep\r\n"), 1);
    cur() = pos_at(2);
    cur_pos(0) = pos_at(4);
    std::string crs(4095, '\r');
    EXPECT_EQ(insert_bytes(crs, &cur()), 0);
    EXPECT_EQ(errors().back(), "too many lines in file");
    EXPECT_EQ(text(), "keep\r\n");
    EXPECT_EQ(index_of(cur()), 2);
    EXPECT_EQ(index_of(cur_pos(0)), 4);
    expect_ok();
    // 4094 more lines end exactly at the capacity.
    EXPECT_EQ(insert_bytes(std::string(4094, '\r'), &cur()), 1);
    EXPECT_EQ(cur_pos(kBottom).line, 4095);
    expect_ok();
}

TEST_F(Editing, RefusesBytesThatWouldBreakTheText) {
    setup(0x2000);
    ASSERT_EQ(load("ab\r\ncd"), 1);
    cur() = pos_at(1);
    EXPECT_EQ(insert_bytes(std::string("x\x1ay"), &cur()), 0);
    EXPECT_EQ(errors().back(), kEotInsertText);
    EXPECT_EQ(text(), "ab\r\ncd");
    // A line of 65,535 bytes is the longest a line can be.
    for (int i = 0; i < 16; ++i) ASSERT_EQ(insert_bytes(std::string(4000, 'h'), &cur()), 1);
    ASSERT_EQ(insert_bytes(std::string(1531, 'h'), &cur()), 1);
    EXPECT_EQ(entry_at(0), 65535);
    EXPECT_EQ(insert_bytes("h", &cur()), 0);
    EXPECT_EQ(errors().back(), kLineTooLongText);
    EXPECT_EQ(entry_at(0), 65535);
    expect_ok();
    // Joining a line with the next by deleting a line end is refused when
    // the joined line would be too long.
    ASSERT_EQ(load(std::string(33000, 'a') + "\r\n" + std::string(33000, 'b')), 1);
    TextPos a = pos_at(33000);
    EXPECT_EQ(delete_span(&a, pos_at(33002)), 0);
    EXPECT_EQ(errors().back(), kLineTooLongText);
    EXPECT_EQ(text().substr(32999, 4), "a\r\nb");
    expect_ok();
}

TEST_F(Editing, AFailedFlushLeavesTheTextAsItWasAndTheCharactersHeld) {
    setup(0x800);
    std::snprintf(store_state().settings.swap_path, kPathMax, "%s", (dir_ + "missing/").c_str());
    ASSERT_EQ(load("first\r\n"), 1);
    std::string before;
    for (;;) {
        before = text();
        for (int i = 0; i < 1000; ++i) ASSERT_EQ(pending_put(pi(), 'p', 1), 1);
        if (!pending_flush(pi(), &cur())) break;
    }
    EXPECT_EQ(errors().back(), "out of swap space");
    EXPECT_EQ(text(), before);
    EXPECT_EQ(index_of(cur()), static_cast<int64_t>(before.size()) - 7);
    EXPECT_EQ(pi()->last, 999);
    expect_ok();
}

}  // namespace

namespace {

// Typing into a small file while the file after it fills memory: the room
// comes from paging out the file above, though the cursor lies within one
// buffer of both ends of its own text.
TEST_F(Editing, RoomForASmallFileComesFromTheFileAboveIt) {
    setup(0x800);
    ASSERT_EQ(load("tiny\r\n", "a.txt"), 1);
    std::string big(20000, 'B');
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

}  // namespace
