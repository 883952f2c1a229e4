// File slots: switching both ways with the trailers in memory or paged out,
// the paging order around a middle slot, ages, the slot tables, and closing
// a file.
#include "store/slots.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/report.h"
#include "store/check.h"
#include "store/edit.h"
#include "store/save.h"
#include "store/swap.h"
#include "store/textpos.h"
#include "store_fixture.h"
#include "store_model.h"

namespace {

struct FileModel {
    std::string text;
    std::vector<uint32_t> marks;  // markers 1 to 3, Current last; marker 8 stays unset
    View view;
};

class Slots : public StoreTest {
   protected:
    void SetUp() override {
        StoreTest::SetUp();
        setup(0xC00);  // a 32 KB text area
    }
    // Opens one more file after the current one, with markers and a View of
    // its own, as the Other command would.
    void open_file(const std::string& t, int k) {
        const std::string name = "f" + std::to_string(k) + ".txt";
        if (models_.empty()) {
            ASSERT_EQ(load(t, name), 1);
        } else {
            ASSERT_EQ(load_other(t, name), 1);
        }
        FileModel m;
        m.text = t;
        uint32_t n = static_cast<uint32_t>(t.size());
        m.marks = {on_char(t, n / 4), on_char(t, n / 2), n, on_char(t, 3 * n / 4)};
        for (int i = 0; i < 3; ++i) cur_pos(i) = pos_at(m.marks[static_cast<size_t>(i)]);
        cur_pos(kCurrent) = pos_at(m.marks[3]);
        make_current_resident();
        view_ = View{};
        view_.row = static_cast<int16_t>(3 + k);
        view_.col = static_cast<int16_t>(10 * k + 1);
        view_.goal_col = static_cast<int16_t>(k + 7);
        view_.tags_shown = static_cast<int16_t>(k % 2);
        m.view = view_;
        models_.push_back(m);
        expect_ok();
    }
    void switch_to(int k) {
        ASSERT_EQ(switch_to_file(&view_, k), 1);
        ASSERT_EQ(store_state().current_slot, k);
        expect_current(k);
    }
    // The current slot is file k: its bytes, markers, cursor and View; every
    // other slot's bytes are unchanged.
    void expect_current(int k) {
        const FileModel& m = models_[static_cast<size_t>(k)];
        std::vector<uint32_t> starts = model_line_starts(m.text);
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(designates(cur_pos(i), starts, m.marks[static_cast<size_t>(i)])) << k;
        EXPECT_TRUE(designates(cur_pos(kCurrent), starts, m.marks[3])) << k;
        EXPECT_FALSE(cur_pos(kCurrent).paged) << k;
        EXPECT_TRUE(is_unset(cur_pos(7))) << k;
        EXPECT_EQ(view_.row, m.view.row) << k;
        EXPECT_EQ(view_.col, m.view.col) << k;
        EXPECT_EQ(view_.goal_col, m.view.goal_col) << k;
        EXPECT_EQ(view_.tags_shown, m.view.tags_shown) << k;
        for (size_t i = 0; i < models_.size(); ++i)
            EXPECT_EQ(text(static_cast<int>(i)), models_[i].text) << i;
        expect_ok();
    }
    std::vector<FileModel> models_;
};

TEST_F(Slots, SwitchingBothWaysMovesTheSlotsAndKeepsEveryByte) {
    for (int k = 0; k < 3; ++k) open_file(numbered_lines(40 + 10 * k, 30 + k), k);
    const StoreState& s = store_state();
    switch_to(0);  // slots 1 and 2 go to the top of the area
    EXPECT_EQ(named(2, kBottom).addr, s.area_end);
    EXPECT_EQ(current_limit(), named(1, kTop).addr - 1);
    switch_to(2);  // and come down again
    EXPECT_EQ(named(0, kTop).addr, s.text_start);
    EXPECT_EQ(current_limit(), s.area_end);
    switch_to(1);
    switch_to(0);
    switch_to(1);
    EXPECT_EQ(swap_boundary(), 0);  // all of it fits
}

TEST_F(Slots, AgesFollowTheOrderOfUse) {
    for (int k = 0; k < 3; ++k) open_file("file " + std::to_string(k), k);
    const StoreState& s = store_state();
    EXPECT_EQ(s.slots[2].age, 0);
    EXPECT_EQ(s.slots[1].age, 1);
    EXPECT_EQ(s.slots[0].age, 2);
    switch_to(0);
    EXPECT_EQ(s.slots[0].age, 0);
    EXPECT_EQ(s.slots[2].age, 1);
    EXPECT_EQ(s.slots[1].age, 2);
    EXPECT_EQ(older_slot(0), 2);
    EXPECT_EQ(older_slot(2), 1);
    EXPECT_EQ(older_slot(1), -1);
}

// Three files of 20 KB on a 32 KB text area: every switch pages, and the
// trailers come back from the swap file byte for byte.
TEST_F(Slots, SwitchingToAPagedOutSlotBringsItsTrailerBack) {
    for (int k = 0; k < 3; ++k) open_file(numbered_lines(330, 58 + k), k);
    EXPECT_TRUE(named(0, kBottom).paged);
    for (int k : {0, 2, 1, 0, 1, 2, 0}) switch_to(k);
    EXPECT_GT(store_state().stats.swap_read_bytes, 0u);
}

TEST_F(Slots, BigFilesSwitchWhileEveryPartIsPaged) {
    open_file(numbered_lines(1300, 60), 0);  // 80 KB each
    open_file(numbered_lines(1400, 55), 1);
    for (int k : {0, 1, 0}) switch_to(k);
    // Edits at the cursor and at the far end of a paged slot survive switching.
    TextPos& c = cur_pos(kCurrent);
    PendingInsert& pi = store_state().pending;
    ASSERT_EQ(pending_put(&pi, 'Z', 3), 1);
    ASSERT_EQ(pending_flush(&pi, &c), 1);
    FileModel& m = models_[0];
    m.text.insert(m.marks[3], "ZZZ");
    for (uint32_t& i : m.marks) {
        if (i >= m.marks[3] && &i != &m.marks[3]) i += 3;
    }
    m.marks[3] += 3;
    for (int k : {1, 0}) switch_to(k);
    // A switch between them moves at most the memory out and one window in:
    // the rest of either file stays where it lies in the swap file.
    const StoreStats was = store_state().stats;
    ASSERT_EQ(switch_to_file(&view_, 1), 1);
    const StoreState& st = store_state();
    const uint64_t area = st.area_end - st.text_start + 1;
    EXPECT_LE(st.stats.swap_written_bytes - was.swap_written_bytes, area);
    EXPECT_LE(st.stats.swap_read_bytes - was.swap_read_bytes, area);
    expect_current(1);
}

// Copies into the middle slot from the slot below and the slot above it,
// between their first two markers, with everything in memory or paged.
TEST_F(Slots, CopiesComeFromTheSlotsBelowAndAbove) {
    for (uint32_t lines : {60u, 500u}) {
        models_.clear();
        for (int k = 0; k < 3; ++k)
            open_file(numbered_lines(lines + 7 * static_cast<uint32_t>(k), 50 + k), k);
        switch_to(1);
        for (int from : {0, 2}) {
            const FileModel& src = models_[static_cast<size_t>(from)];
            ASSERT_EQ(insert_copy(named(from, 0), named(from, 1), &cur_pos(kCurrent)), 1)
                << lines << " " << from;
            FileModel& m = models_[1];
            uint32_t len = src.marks[1] - src.marks[0];
            m.text.insert(m.marks[3], src.text.substr(src.marks[0], len));
            for (uint32_t& i : m.marks) {
                if (i > m.marks[3]) i += len;
            }
            m.marks[3] += len;
            expect_current(1);
            make_current_resident();
        }
        switch_to(0);
        switch_to(2);
    }
}

// Each read or write piece of three switches between two paged files fails
// in turn: the store stays consistent and both texts stay whole.
// A refused switch leaves the file that was current.
TEST_F(Slots, EveryFailingSwapPieceOfASwitchLeavesBothTextsWhole) {
    const std::string a = numbered_lines(650, 60);  // 40 KB each
    const std::string b = numbered_lines(640, 61);
    FilesState& f = files_state();
    int pieces = 0;
    auto scenario = [&](int fail_at) -> std::string {
        models_.clear();
        open_file(a, 0);
        open_file(b, 1);
        reset_report();
        files_fail_io_after(fail_at);
        uint32_t before = f.read_pieces + f.write_pieces;
        std::string wrong;
        for (int k : {0, 1, 0}) {
            const int was = store_state().current_slot;
            const int now = switch_to_file(&view_, k) ? k : was;
            if (store_state().current_slot != now ||
                view_.row != models_[static_cast<size_t>(now)].view.row)
                wrong = "not the file it should be on";
        }
        files_fail_io_after(0);
        if (!wrong.empty()) return wrong;
        pieces = static_cast<int>(f.read_pieces + f.write_pieces - before);
        std::string why;
        if (!check_store(&why)) return why;
        if (text(0) != a || text(1) != b) return "text differs";
        if (fail_at && report_state().errors.empty()) return "no message";
        return "";
    };
    ASSERT_EQ(scenario(0), "");
    const int clean = pieces;
    ASSERT_GT(clean, 10);
    for (int n = 1; n <= clean; ++n) EXPECT_EQ(scenario(n), "") << "piece " << n;
}

TEST_F(Slots, AMiddleSlotPagesOutTheSlotsAboveBeforeItsOwnStart) {
    for (int k = 0; k < 3; ++k) open_file(numbered_lines(100, 60), k);  // 6 KB each
    switch_to(1);
    const StoreState& s = store_state();
    std::string seq = logical_sequence();
    int above = 0;
    while (slot_above_in_memory()) {
        uint32_t limit = current_limit();
        ASSERT_GT(page_out_before(), 0u);
        EXPECT_EQ(swap_boundary(), 0);  // nothing from text_start yet
        EXPECT_GT(current_limit(), limit);
        ++above;
    }
    EXPECT_GE(above, 2);  // the end of the last slot, then the rest
    EXPECT_TRUE(named(2, kTop).paged);
    uint32_t end = s.text_end;
    ASSERT_EQ(page_out_before(), static_cast<uint32_t>(s.swap_buffer_size));
    EXPECT_EQ(swap_boundary(), s.swap_buffer_size);
    EXPECT_EQ(s.text_end, end - static_cast<uint32_t>(s.swap_buffer_size));
    EXPECT_EQ(logical_sequence(), seq);
    expect_current(1);
}

TEST_F(Slots, ASecondFileLoadedIntoAFullAreaPagesOutOnlyTheFirst) {
    open_file(numbered_lines(440, 60), 0);  // 27 KB: the area is full
    open_file(numbered_lines(150, 60), 1);
    const StoreState& s = store_state();
    EXPECT_TRUE(named(0, kTop).paged);
    EXPECT_FALSE(named(1, kTop).paged);
    EXPECT_EQ(swap_boundary() % s.swap_buffer_size, 0);
    switch_to(0);
}

TEST_F(Slots, InsertAndRemoveShiftTheTables) {
    StoreState& s = store_state();
    for (int i = 0; i < 3; ++i) std::snprintf(s.slots[i].name, kNameMax, "s%d", i);
    s.last_slot = 2;
    s.current_slot = 0;
    ASSERT_EQ(insert_slot(), 1);
    EXPECT_EQ(s.current_slot, 1);
    EXPECT_EQ(s.last_slot, 3);
    EXPECT_STREQ(s.slots[1].name, "");
    EXPECT_STREQ(s.slots[2].name, "s1");
    EXPECT_STREQ(s.slots[3].name, "s2");
    s.current_slot = 3;
    remove_slot(1);  // below the current one
    EXPECT_EQ(s.current_slot, 2);
    EXPECT_EQ(s.last_slot, 2);
    EXPECT_STREQ(s.slots[1].name, "s1");
    EXPECT_STREQ(s.slots[2].name, "s2");
    EXPECT_STREQ(s.slots[3].name, "");
    remove_slot(2);
    EXPECT_EQ(s.current_slot, 2);  // not below: unchanged
    EXPECT_EQ(s.last_slot, 1);
    s.last_slot = kSlotCount - 1;
    EXPECT_EQ(insert_slot(), 0);
    empty_store();
}

TEST_F(Slots, ClosingAFileMakesTheOneUsedBeforeItCurrent) {
    for (int k = 0; k < 3; ++k) open_file(numbered_lines(500, 60 + k), k);  // 31 KB each: paged
    switch_to(0);
    switch_to(1);  // ages: 1 current, 0 before it, 2 oldest
    int32_t used = store_state().swap_used;
    ASSERT_EQ(close_current_file(&view_), 0);
    models_.erase(models_.begin() + 1);
    EXPECT_EQ(store_state().last_slot, 1);
    EXPECT_EQ(store_state().current_slot, 0);
    EXPECT_EQ(store_state().slots[0].age, 0);
    EXPECT_EQ(store_state().slots[1].age, 1);
    EXPECT_LT(store_state().swap_used, used);
    expect_current(0);
    switch_to(1);
    ASSERT_EQ(close_current_file(&view_), 0);
    models_.pop_back();
    expect_current(0);
    EXPECT_EQ(close_current_file(&view_), 1);  // the last one
    EXPECT_EQ(store_state().swap_used, 0);
    EXPECT_EQ(swap_boundary(), 0);
}

}  // namespace
