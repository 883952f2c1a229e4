// File slots: stashing and restoring, switching both ways, slot tables and
// ages.
#include "store/slots.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "store/check.h"
#include "store/edit.h"
#include "store/swap.h"
#include "store/textpos.h"
#include "store_fixture.h"

namespace {

class Slots : public StoreTest {
   protected:
    void load_three(const std::string& a, const std::string& b, const std::string& c) {
        ASSERT_EQ(load(a, "a.txt"), 1);
        ASSERT_EQ(load_other(b, "b.txt"), 1);
        ASSERT_EQ(load_other(c, "c.txt"), 1);
    }
};

TEST_F(Slots, SwitchingDownAndUpMovesTheSlotsBetweenAndKeepsEveryByte) {
    load_three("alpha\r\nbeta\r\n", "one\r\ntwo\r\nthree", "x\ry\r\n");
    cur_pos(2) = pos_at(2);  // a marker on "\r" of "x\r"... at "y"
    ASSERT_EQ(switch_to_file(&view_, 0), 1);
    // Slots 1 and 2 now end at the top of the area, trailers and all.
    const StoreState& s = store_state();
    EXPECT_EQ(logical_index(named(2, kBottom)),
              static_cast<int64_t>(logical_sequence().size()) - 1);
    EXPECT_EQ(current_limit() + 1, named(1, kTop).addr);
    EXPECT_EQ(named(2, kBottom).addr, s.area_end);
    expect_ok();
    ASSERT_EQ(switch_to_file(&view_, 2), 1);
    EXPECT_EQ(current_limit(), s.area_end);
    EXPECT_EQ(text(0), "alpha\r\nbeta\r\n");
    EXPECT_EQ(text(1), "one\r\ntwo\r\nthree");
    EXPECT_EQ(text(2), "x\ry\r\n");
    EXPECT_EQ(pos_byte(cur_pos(2)), 'y');
    EXPECT_EQ(cur_pos(2).line, 1);
    expect_ok();
}

TEST_F(Slots, ATrailerThatIsPagedOutComesBackByteForByte) {
    setup(0x800);
    std::string big;
    for (int i = 0; big.size() < 20000; ++i) big += "row " + std::to_string(i) + "\r\n";
    ASSERT_EQ(load("small\r\nfile\r\n", "s.txt"), 1);
    view_ = View{1, 2, 3, 4, 5, 6, 7, 0, 0};
    ASSERT_EQ(load_other(big, "big.txt"), 1);
    TextPos& cur = cur_pos(kCurrent);
    while (next_line(&cur)) {
    }
    ASSERT_TRUE(named(0, kBottom).paged);  // walking to the end pushed slot 0 out
    std::vector<uint16_t> entries;
    for (uint32_t i = 0; i <= cur_pos(kBottom).line; ++i) entries.push_back(entry_at(i));
    ASSERT_EQ(switch_to_file(&view_, 0), 1);
    EXPECT_EQ(view_.row, 1);
    EXPECT_EQ(view_.tags_shown, 7);
    EXPECT_EQ(entry_at(0), 7);
    EXPECT_EQ(entry_at(1), 6);
    EXPECT_EQ(entry_at(2), 1);
    expect_ok();
    ASSERT_EQ(switch_to_file(&view_, 1), 1);
    for (size_t i = 0; i < entries.size(); ++i) ASSERT_EQ(entry_at(i), entries[i]) << i;
    expect_ok();
}

TEST_F(Slots, RemovingASlotBelowTheCurrentOne) {
    load_three("a", "b", "c");
    remove_slot(1);  // as after its data were released
    EXPECT_EQ(store_state().last_slot, 1);
    EXPECT_EQ(store_state().current_slot, 1);
    EXPECT_STREQ(store_state().slots[1].name, "c.txt");
    EXPECT_FALSE(is_set(store_state().slots[2].positions[kTop]));
}

TEST_F(Slots, AgesFollowTheOrderOfUse) {
    load_three("a", "b", "c");  // used 0, 1, 2 in that order
    ASSERT_EQ(switch_to_file(&view_, 0), 1);
    EXPECT_EQ(store_state().slots[0].age, 0);
    EXPECT_EQ(store_state().slots[2].age, 1);
    EXPECT_EQ(store_state().slots[1].age, 2);
    EXPECT_EQ(older_slot(0), 2);
    EXPECT_EQ(older_slot(2), 1);
    EXPECT_EQ(older_slot(1), -1);
}

TEST_F(Slots, UnsetMarkersStayUnsetThroughSwitchesAndPaging) {
    setup(0x800);
    ASSERT_EQ(load(std::string(5000, 'a'), "a.txt"), 1);
    cur_pos(0) = pos_at(10);
    ASSERT_EQ(load_other(std::string(9000, 'b'), "b.txt"), 1);
    ASSERT_EQ(switch_to_file(&view_, 0), 1);
    ASSERT_EQ(switch_to_file(&view_, 1), 1);
    for (int k = 1; k < 8; ++k) {
        EXPECT_FALSE(is_set(named(0, k))) << k;
        EXPECT_FALSE(is_set(named(1, k))) << k;
    }
    EXPECT_TRUE(is_set(named(0, 0)));
    expect_ok();
}

TEST_F(Slots, TenSlotsAtMost) {
    ASSERT_EQ(load("0"), 1);
    for (int i = 1; i < kSlotCount; ++i)
        ASSERT_EQ(load_other(std::to_string(i), "f" + std::to_string(i)), 1);
    EXPECT_EQ(insert_slot(), 0);
    EXPECT_EQ(store_state().last_slot, 9);
    ASSERT_EQ(switch_to_file(&view_, 4), 1);
    EXPECT_EQ(text(4), "4");
    expect_ok();
}

}  // namespace
