// The block layout, the block moves, the line scanner, current_limit and the
// size figures.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/memory.h"
#include "platform/report.h"
#include "store/slots.h"
#include "store/swap.h"
#include "store_fixture.h"

namespace {

// A paragraph is 16 bytes, and the swap buffer gets one byte per paragraph, rounded down to a
// multiple of 512: 0x7FFF paragraphs give 0x7E00 bytes, the one case here where the mask changes
// the size.
TEST(StoreLayout, RegionsFollowEachOtherInOrder) {
    // The line tables live with their slots, outside the block.
    for (uint32_t paragraphs : {0xA000u, 0x8000u, 0x7FFFu, 0x4000u}) {
        reset_store();
        memory_set_limit(paragraphs);
        ASSERT_TRUE(setup_store());
        const StoreState& s = store_state();
        EXPECT_EQ(s.undelete_buffer, kBlockBase);
        EXPECT_EQ(s.swap_buffer, kBlockBase + 4096);
        EXPECT_EQ(s.swap_buffer_size, static_cast<int32_t>(paragraphs & 0xFE00));
        EXPECT_EQ(s.pending_buffer, s.swap_buffer + (paragraphs & 0xFE00));
        EXPECT_EQ(s.save_stack, s.pending_buffer + 1024);
        EXPECT_EQ(s.text_start, s.save_stack + 8000);
        EXPECT_EQ(s.area_end, kBlockBase + 16 * paragraphs - 1);
        // text_end is the address of the last text byte, so an empty text ends one before its
        // start.
        EXPECT_EQ(s.text_end, s.text_start - 1);
    }
    memory_set_limit(0);
}

TEST(StoreLayout, RefusesABlockTooSmallForPaging) {
    reset_store();
    // 0x400 paragraphs are 16384 bytes; 4096 + 1024 + 1024 + 8000 go to the other regions, which
    // leaves 2240. With 0x500 the swap buffer stays at 1024 bytes and 6336 are left.
    memory_set_limit(0x400);  // a text area of 2240 bytes for a 1024-byte buffer
    EXPECT_FALSE(setup_store());
    memory_set_limit(0x500);
    EXPECT_TRUE(setup_store());
    memory_set_limit(0);
}

class BlockMove : public StoreTest {};

TEST_F(BlockMove, SeventyThousandBytesGoInThreePieces) {
    setup(0x4000);  // 256 KB
    const StoreState& s = store_state();
    uint32_t a = s.text_start;
    // The pattern repeats every 256 bytes, and neither shift below is a multiple of that, so bytes
    // left in their old place show up.
    for (uint32_t i = 0; i < 70000; ++i) put_byte(a + i, static_cast<uint8_t>(i * 7));
    uint64_t pieces = s.stats.move_pieces;
    // The target overlaps the source from above, so the copy must run from the end down or it
    // would overwrite bytes not yet moved; the way back below needs the opposite direction.
    copy_descending(a, a + 1000, 70000);  // overlapping, upwards
    EXPECT_EQ(s.stats.move_pieces - pieces, 3u);
    for (uint32_t i = 0; i < 70000; i += 997)
        ASSERT_EQ(byte_at(a + 1000 + i), static_cast<uint8_t>(i * 7));
    pieces = s.stats.move_pieces;
    copy_ascending(a + 1000, a + 10, 70000);  // overlapping, downwards
    EXPECT_EQ(s.stats.move_pieces - pieces, 3u);
    for (uint32_t i = 0; i < 70000; i += 997)
        ASSERT_EQ(byte_at(a + 10 + i), static_cast<uint8_t>(i * 7));
    pieces = s.stats.move_pieces;
    copy_ascending(a, a + 5, 0);
    EXPECT_EQ(s.stats.move_pieces, pieces);
}

// The scanner on bytes placed in the text area, with the entries it appends.
struct ScanCase {
    const char* name;
    std::string bytes;
    // Length the first line already has before the run; it is added to that line's entry.
    uint32_t c;
    uint32_t found;
    // One length per ended line, its line-end bytes included, then the length of the unfinished
    // rest, which is 0 after a final line end: ab CR LF cd gives 4 and 2.
    std::vector<uint32_t> entries;
    uint32_t scan_end;  // where the scan address ends, relative to the run
    // With an LF next, a CR that closes the run is half of a CR LF, so it is counted in the rest
    // but ends no line.
    bool lf_follows = false;
};

class Scanner : public StoreTest {
   protected:
    LineTable out;
    uint32_t run(const std::string& bytes, uint32_t c, uint32_t* end, uint32_t* prev = nullptr,
                 bool lf_follows = false) {
        const StoreState& s = store_state();
        uint32_t at = s.text_start + 16;
        for (size_t i = 0; i < bytes.size(); ++i)
            put_byte(at + static_cast<uint32_t>(i), static_cast<uint8_t>(bytes[i]));
        uint32_t scan = at;
        // scan_lines appends, so the entries of an earlier run must go first.
        out.clear();
        uint32_t r = scan_lines(c, &scan, at + static_cast<uint32_t>(bytes.size()) - 1, &out, prev,
                                lf_follows);
        *end = scan - at;
        return r;
    }
};

TEST_F(Scanner, WritesOneEntryPerLineEnd) {
    const std::vector<ScanCase> cases = {
        {"CR LF", "ab\r\ncd", 0, 1, {4, 2}, 5},
        {"lone CR ends a line", "ab\rcd", 0, 1, {3, 2}, 4},
        {"lone LF ends a line", "a\nb\r\n", 0, 2, {2, 3, 0}, 4},
        {"LF CR: two line ends", "a\n\rb", 0, 2, {2, 1, 1}, 3},
        {"starting column counts", "xy\r\n", 5, 1, {9, 0}, 3},
        {"mark stops the scan",
         "ab\x1a"
         "cd\r\n",
         0,
         0,
         {3},
         2},
        {"mark after a line end", "a\r\n\x1a", 0, 1, {3, 1}, 3},
        {"CR at the run's end is a lone CR", "ab\r", 0, 1, {3, 0}, 2},
        {"CR at the run's end before an LF ends no line", "a\rb\r", 0, 1, {2, 2}, 3, true},
        {"LF at a text start ends a line", "\nab", 0, 1, {1, 2}, 2},
    };
    for (const ScanCase& c : cases) {
        uint32_t end = 0;
        EXPECT_EQ(run(c.bytes, c.c, &end, nullptr, c.lf_follows), c.found) << c.name;
        EXPECT_EQ(out, c.entries) << c.name;
        EXPECT_EQ(end, c.scan_end) << c.name;
    }
}

TEST_F(Scanner, CrLfSplitBetweenRunsJoinsThePreviousLine) {
    uint32_t end = 0;
    ASSERT_EQ(run("ab\r", 0, &end), 1u);
    EXPECT_EQ(out, (LineTable{3, 0}));
    // The second run follows a lone CR: its LF belongs to that line.
    uint32_t prev = 3;
    // The LF takes prev from 3 to 4 and is no line end of its own; the new entry holds only the
    // two bytes of cd.
    ASSERT_EQ(run("\ncd", 0, &end, &prev), 0u);
    EXPECT_EQ(prev, 4u);
    EXPECT_EQ(out, (LineTable{2}));
}

TEST_F(Scanner, LinesOfAnyLengthAndCount) {
    setup(0x4000);
    uint32_t end = 0;
    // 7 + 200000 + 2 = 200009. The length here and the line count below both pass 65535, which
    // 16-bit fields could not hold.
    EXPECT_EQ(run(std::string(200000, 'x') + "\r\n", 7, &end), 1u);
    EXPECT_EQ(out, (LineTable{200009, 0}));
    std::string many;
    for (int i = 0; i < 70000; ++i) many += "\n";
    EXPECT_EQ(run(many, 0, &end), 70000u);
    EXPECT_EQ(out.size(), 70001u);
    EXPECT_EQ(out[69999], 1u);
    EXPECT_EQ(out.back(), 0u);
}

class Limits : public StoreTest {};

TEST_F(Limits, CurrentLimitStopsBeforeTheNextSlotUntilItsTopIsPaged) {
    ASSERT_EQ(load("first\r\n"), 1);
    ASSERT_EQ(load_other("second\r\n", "b.txt"), 1);
    const StoreState& s = store_state();
    // Slot 1 is current with no text after it, so it may grow to the end of the area.
    EXPECT_EQ(current_limit(), s.area_end);
    // Back to slot 0: slot 1 goes to the top of the area.
    View v = view_;
    ASSERT_TRUE(stash_current(&v));
    ASSERT_EQ(switch_slot(&view_, 0), 1);
    const TextPos& next_top = named(1, kTop);
    EXPECT_EQ(current_limit(), next_top.addr - 1);
    // Both addresses are those of a last byte, so their difference is the room, with no extra 1.
    EXPECT_EQ(room_after_current(), next_top.addr - 1 - s.text_end);
    EXPECT_GT(page_out_above(), 0u);
    ASSERT_EQ(page_out_before(), 0u);  // slot 1 fits in one piece: it is all paged now
    EXPECT_TRUE(named(1, kTop).paged);
    // Once its top is paged out, slot 1 no longer bounds the current text.
    EXPECT_EQ(current_limit(), s.area_end);
    expect_ok();
}

TEST_F(Limits, SizeFiguresAreTruncatedKilobytes) {
    ASSERT_EQ(load(""), 1);
    // The size leaves out the one byte that the line's entry counts in an empty text.
    EXPECT_EQ(size_free().size_bytes, 0u);
    EXPECT_EQ(entry_at(0), 1);
    ASSERT_EQ(load(std::string(1023, 'a')), 1);
    EXPECT_EQ(size_free().size_kb, 0u);
    ASSERT_EQ(load(std::string(1024, 'a')), 1);
    SizeFree f = size_free();
    EXPECT_EQ(f.size_kb, 1u);
    EXPECT_EQ(f.free_bytes, store_state().area_end - store_state().text_end);
    static uint32_t shown[2];
    store_state().hooks.show_size = [](uint32_t size_kb, uint32_t free_kb) {
        shown[0] = size_kb;
        shown[1] = free_kb;
    };
    show_size_free();
    EXPECT_EQ(shown[0], 1u);
    EXPECT_EQ(shown[1], f.free_kb);
}

}  // namespace
