// Packing the memory block around a child program: with one file, with
// files above and below the current one, in memory and paged, every byte
// the store keeps and every named position comes back, whatever the child
// did with the memory that packing gave away.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dos/run.h"
#include "platform/memory.h"
#include "store/slots.h"
#include "store/swap.h"
#include "store/textpos.h"
#include "store_fixture.h"
#include "store_model.h"

namespace {

class PackTest : public StoreTest {
   protected:
    // Opens one file for each entry of lines, sets named positions in each, and ends with file
    // number current as the current one. An ASSERT that fails in here leaves only this function;
    // the calling test runs on.
    void open_files(const std::vector<uint32_t>& lines, int current) {
        for (size_t k = 0; k < lines.size(); ++k) {
            const std::string t = numbered_lines(lines[k], 50 + static_cast<uint32_t>(k));
            const std::string name = "f" + std::to_string(k) + ".txt";
            ASSERT_EQ(k == 0 ? load(t, name) : load_other(t, name), 1);
            init_positions();
            // Markers and the cursor on line starts, never inside a CR LF.
            auto line_after = [&](size_t i) {
                // Gives the index just behind the first CR LF found from i on: for "ab", CR LF,
                // "cd", CR LF and i = 1, the pair is at 2 and the result is 4. A line end must
                // follow i, or npos + 2 would wrap round to 1.
                return static_cast<uint32_t>(t.find("\r\n", i) + 2);
            };
            cur_pos(0) = pos_at(line_after(t.size() / 3));
            cur_pos(1) = pos_at(static_cast<uint32_t>(t.size() - 2));  // the last CR
            cur_pos(kCurrent) = pos_at(line_after(t.size() / 2));
            make_current_resident();
        }
        ASSERT_EQ(switch_to_file(&view_, current), 1);
    }

    // Holds copies, not references into the store, because the test overwrites part of the memory
    // block before it compares.
    struct Snapshot {
        std::vector<std::string> texts;
        std::vector<uint8_t> lower, upper, undelete;
        FileSlot slots[kSlotCount];
    };
    Snapshot snapshot() {
        const StoreState& s = store_state();
        Snapshot n;
        for (int k = 0; k <= s.last_slot; ++k) n.texts.push_back(text(k));
        auto bytes = [](uint32_t from, uint32_t count) {
            std::vector<uint8_t> out(count);
            // An empty block is a normal case, as when no file lies above the current one. The
            // copy is then skipped, since data() of an empty vector may be null.
            if (count) std::memcpy(out.data(), mem_at(from), count);
            return out;
        };
        n.lower = bytes(s.save_stack, s.text_end - s.save_stack + 1);
        // Starts at the byte after current_limit() and includes area_end: a limit of 100 and an
        // end of 150 give bytes 101 to 150, a count of 50.
        n.upper = bytes(current_limit() + 1, s.area_end - current_limit());
        n.undelete = bytes(s.undelete_buffer, s.undelete_size);
        for (int k = 0; k < kSlotCount; ++k) n.slots[k] = s.slots[k];
        return n;
    }
    void expect_same(const Snapshot& a, const Snapshot& b) {
        EXPECT_EQ(a.lower, b.lower);
        EXPECT_EQ(a.upper, b.upper);
        EXPECT_EQ(a.undelete, b.undelete);
        for (int k = 0; k < kSlotCount; ++k) {
            EXPECT_EQ(a.slots[k].lines, b.slots[k].lines) << "slot " << k;
            for (int i = 0; i < kNamedCount; ++i) {
                const TextPos& p = a.slots[k].positions[i];
                const TextPos& q = b.slots[k].positions[i];
                // One condition for all the fields, so a position that moved gives a single
                // failure naming its slot and index.
                EXPECT_TRUE(p.addr == q.addr && p.line == q.line && p.offset == q.offset &&
                            p.paged == q.paged && p.swap_offset == q.swap_offset)
                    << "slot " << k << " position " << i;
            }
        }
        EXPECT_EQ(a.texts, b.texts);
    }
};

TEST_F(PackTest, EveryByteAndPositionComesBack) {
    const struct {
        std::vector<uint32_t> lines;
        int current;
        bool paged;
    } cases[] = {
        {{40}, 0, false},           {{40, 50, 60}, 1, false},  // one slot below, one above
        {{40, 50, 60}, 0, false},                              // two above
        {{330, 330, 330}, 1, true},                            // 20 KB each on a 31 KB area
        {{330, 330, 330}, 0, true},
    };
    for (const auto& c : cases) {
        setup(0x1000);
        open_files(c.lines, c.current);
        const StoreState& s = store_state();
        // Guards the case itself: a case marked paged must really have text in the swap, and the
        // others must have none, or both kinds would test the same path.
        EXPECT_EQ(swap_boundary() > 0 || s.swap_used > 0, c.paged);
        const Snapshot before = snapshot();
        // Read before packing, while the limit still describes the unpacked layout. If the current
        // file reaches area_end there is nothing above it, and r.upper must be 0.
        const bool above = current_limit() != s.area_end;

        const PackRecord r = pack_memory();
        EXPECT_EQ(r.lower, before.lower.size());
        EXPECT_EQ(r.upper, before.upper.size());
        EXPECT_EQ(r.upper > 0, above);
        EXPECT_TRUE(dos_state().packed);
        EXPECT_NE(memory_state().shrunk_to, 0u);
        // The child may use everything packing gave back.
        const uint32_t f = s.swap_buffer;
        // Spares the r.lower + r.upper bytes from swap_buffer on, which unpacking needs, and fills
        // the rest through area_end. With a buffer at 1000, sizes 300 and 200 and an end of 1999,
        // it writes 500 bytes from 1500.
        std::memset(mem_at(f + r.lower + r.upper), 0xEE, s.area_end - (f + r.lower + r.upper) + 1);
        unpack_memory(r);

        EXPECT_FALSE(dos_state().packed);
        EXPECT_EQ(memory_state().shrunk_to, 0u);
        expect_same(before, snapshot());
        expect_ok();
    }
}

TEST_F(PackTest, MemoryAvailableCountsWhatPackingFrees) {
    ASSERT_EQ(load(numbered_lines(10, 20)), 1);
    const StoreState& s = store_state();
    // The bytes are added before the one division, so partial kilobytes count together: 1500 +
    // 1024 + 1500 is 4024, which gives 3 KB.
    const uint32_t want =
        (static_cast<uint32_t>(s.swap_buffer_size) + 1024 + room_after_current()) / 1024;
    EXPECT_EQ(memory_available_kb(), want);
    EXPECT_GT(memory_available_kb(), 20u);
}

// The path stays whole only where it begins a word and a blank or the end of the text follows. In
// "/d/tail  -v" the path takes the first blank and the second one separates it from "-v".
TEST(Arguments, SplitAtRunsOfBlanksWithTheFilesPathWhole) {
    const struct {
        const char* text;
        const char* whole;  // the file's path
        std::vector<std::string> words;
    } cases[] = {
        {"  a   b ", nullptr, {"a", "b"}},
        {"", nullptr, {}},
        {"   ", nullptr, {}},
        {"one", nullptr, {"one"}},
        {"dir/f.txt -x", "dir/f.txt", {"dir/f.txt", "-x"}},
        {"/d/my notes.c", "/d/my notes.c", {"/d/my notes.c"}},
        {"-o  /d/my notes.c  -v w", "/d/my notes.c", {"-o", "/d/my notes.c", "-v", "w"}},
        {"/d/tail  -v", "/d/tail ", {"/d/tail ", "-v"}},               // a name ending in a blank
        {"x /d/a b", " /d/a b", {"x", "/d/a", "b"}},                   // not after a blank: words
        {"/d/my notes.cpp", "/d/my notes.c", {"/d/my", "notes.cpp"}},  // only a word's start
        {"/d/my notes.c", "", {"/d/my", "notes.c"}},
    };
    for (const auto& c : cases) {
        char text[80];
        std::snprintf(text, sizeof text, "%s", c.text);
        char prog[] = "prog";
        // The program's name is in place before the split, so the words start at index 1. The two
        // extra entries are for that name and the closing null.
        char* argv[kMaxArguments + 2] = {prog};
        const int n = split_arguments(text, c.whole, argv, kMaxArguments + 2);
        // The count includes argv[0], so two words give 3. A wrong count has to stop the test
        // here, because the loop below reads as many entries as there are expected words.
        ASSERT_EQ(n, static_cast<int>(c.words.size()) + 1) << c.text;
        EXPECT_STREQ(argv[0], "prog");
        for (size_t i = 0; i < c.words.size(); ++i) EXPECT_EQ(argv[i + 1], c.words[i]) << c.text;
        EXPECT_EQ(argv[n], nullptr);
    }
    // More words than room: the vector stays ended.
    char many[80];
    std::snprintf(many, sizeof many, "%s", "a b c d e f");
    char* small[4] = {many};
    // Four entries leave room for two words between argv[0] and the null. "a" and the whole "b c"
    // fill them, so the result is 3 and "d e f" is dropped.
    EXPECT_EQ(split_arguments(many, "b c", small, 4), 3);
    EXPECT_STREQ(small[2], "b c");
    EXPECT_EQ(small[3], nullptr);
}

}  // namespace
