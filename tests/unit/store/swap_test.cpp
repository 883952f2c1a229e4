// Paging: the order in which data go out, the logical sequence kept byte for
// byte, the swap file's life, and steps on a failing disk.
#include "store/swap.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/files.h"
#include "platform/report.h"
#include "store/check.h"
#include "store/edit.h"
#include "store/slots.h"
#include "store/textpos.h"
#include "store_fixture.h"

namespace {

class Paging : public StoreTest {
   protected:
    std::string lines(size_t bytes, char c) {
        std::string t;
        while (t.size() < bytes) t += std::string(40, c) + "\r\n";
        return t;
    }
};

TEST_F(Paging, AFileThatFitsNeverCreatesTheSwapFile) {
    ASSERT_EQ(load(lines(5000, 'a')), 1);
    TextPos p = cur_pos(kTop);
    while (next_line(&p)) {
    }
    EXPECT_EQ(store_state().swap_handle, 0);
    close_swap_file();
    EXPECT_FALSE(file_exists("TOQSWAP.TMP"));
    EXPECT_TRUE(report_state().notices.empty());
}

TEST_F(Paging, SteppingBackOverTextStartExchangesAPieceAndKeepsTextEnd) {
    setup(0x800);
    std::string t = lines(40000, 'b');
    ASSERT_EQ(load(t), 1);
    TextPos& cur = cur_pos(kCurrent);
    while (next_line(&cur)) {
    }
    ASSERT_TRUE(cur_pos(kTop).paged);
    ASSERT_FALSE(cur_pos(kBottom).paged);
    std::string before = logical_sequence();
    // Fill the free room so that the step must exchange.
    while (room_after_current() > static_cast<uint32_t>(store_state().swap_buffer_size)) {
        TextPos e = cur;
        TextPos s = cur;
        ASSERT_TRUE(prev_line(&s));
        ASSERT_EQ(insert_copy(s, e, &cur), 1);
    }
    before = logical_sequence();
    uint32_t end = store_state().text_end;
    int32_t boundary = swap_boundary();
    TextPos p = cur_pos(kTop);
    p = cur;
    cur_pos(kWindowTop) = cur;
    reset_report();
    int32_t moved = page_in_before();
    EXPECT_GT(moved, 0);
    EXPECT_EQ(store_state().text_end, end);
    EXPECT_EQ(swap_boundary(), boundary - moved);
    EXPECT_TRUE(cur_pos(kBottom).paged);  // the same number of bytes went out at the end
    EXPECT_EQ(logical_sequence(), before);
    EXPECT_EQ(report_state().notices, std::vector<std::string>{"Swapping"});
    EXPECT_EQ(report_state().notice_depth, 0);
    expect_ok();
}

TEST_F(Paging, OutForTheMiddleFileTakesTheLastSlotFirst) {
    setup(0x800);
    ASSERT_EQ(load(lines(1200, '0'), "zero.txt"), 1);
    ASSERT_EQ(load_other(lines(1500, '1'), "one.txt"), 1);
    ASSERT_EQ(load_other(lines(2500, '2'), "two.txt"), 1);
    ASSERT_TRUE(stash_current(&view_));
    switch_slot(&view_, 1);
    ASSERT_EQ(store_state().current_slot, 1);
    std::string before = logical_sequence();
    const TextPos& top2 = named(2, kTop);
    ASSERT_FALSE(top2.paged);
    // The end of slot 2 goes first, its Top last of all the slots above.
    uint32_t start = store_state().text_start;
    uint32_t freed = page_out_before();
    EXPECT_GT(freed, 0u);
    EXPECT_EQ(store_state().text_start, start);
    EXPECT_FALSE(named(2, kTop).paged);
    EXPECT_TRUE(named(2, kBottom).paged);
    while (!named(2, kTop).paged) ASSERT_GT(page_out_before(), 0u);
    EXPECT_EQ(current_limit(), store_state().area_end);
    EXPECT_FALSE(named(0, kTop).paged);
    // Only now from text_start: slot 0's beginning.
    ASSERT_GT(page_out_before(), 0u);
    EXPECT_TRUE(named(0, kTop).paged);
    EXPECT_EQ(logical_sequence(), before);
    expect_ok();
    // And back in: the same sequence, byte for byte.
    while (page_in_before() != kPageFailed) {
    }
    EXPECT_EQ(swap_boundary(), 0);
    EXPECT_EQ(logical_sequence(), before);
    expect_ok();
}

TEST_F(Paging, ClosingRoomAtTheEndMovesNothing) {
    setup(0x800);
    ASSERT_EQ(load(lines(30000, 'c')), 1);
    int32_t used = store_state().swap_used;
    uint64_t read = store_state().stats.swap_read_bytes;
    ASSERT_EQ(open_swap_room(used, 100), 1);
    EXPECT_EQ(store_state().stats.swap_read_bytes, read);
    close_swap_room(used, 100);
    EXPECT_EQ(store_state().swap_used, used);
    EXPECT_EQ(store_state().stats.swap_read_bytes, read);
    expect_ok();
}

TEST_F(Paging, UnsetMarkersStayUnset) {
    setup(0x800);
    ASSERT_EQ(load(lines(30000, 'd')), 1);
    cur_pos(3) = TextPos{};
    TextPos& cur = cur_pos(kCurrent);
    while (next_line(&cur)) {
    }
    while (prev_line(&cur)) {
    }
    const TextPos& m = cur_pos(3);
    EXPECT_EQ(m.addr, 0u);
    EXPECT_EQ(m.paged, 0);
    EXPECT_EQ(m.swap_offset, 0);
    expect_ok();
}

// A failing disk costs the paging step, never the text: after each failing
// write or read the store is consistent and holds the same bytes.
TEST_F(Paging, StepsOnAFailingDiskLoseNothing) {
    setup(0x800);
    std::string t = lines(30000, 'e');
    ASSERT_EQ(load(t), 1);
    for (int n = 1; n <= 4; ++n) {
        reset_report();
        files_fail_io_after(n);
        TextPos& cur = cur_pos(kCurrent);
        for (int i = 0; i < 200 && next_line(&cur); ++i) {
        }
        for (int i = 0; i < 300 && prev_line(&cur); ++i) {
        }
        files_fail_io_after(0);
        EXPECT_FALSE(report_state().errors.empty()) << n;
        EXPECT_EQ(report_state().notice_depth, 0);
        expect_ok();
        EXPECT_EQ(text(), t) << n;
    }
}

TEST_F(Paging, TheSwapFileCannotBeCreated) {
    setup(0x800);
    std::snprintf(store_state().settings.swap_path, kPathMax, "%s", (dir_ + "gone/").c_str());
    ASSERT_EQ(load(lines(5000, 'f')), 1);
    EXPECT_EQ(page_out_before(), 0u);
    EXPECT_EQ(report_state().errors, std::vector<std::string>{"can't open swap file"});
    EXPECT_EQ(store_state().swap_used, 0);
    expect_ok();
}

}  // namespace
