// Range reads and the all-or-nothing range insertion: ranges anywhere in a
// file several times the block read back as the model holds them, an LF that
// joins a lone CR before the destination, and a refused insertion.
#include "store/range_io.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/report.h"
#include "store/swap.h"
#include "store/textpos.h"
#include "store_fixture.h"

namespace {

class RangeIo : public StoreTest {};

TEST_F(RangeIo, RangesAnywhereInAPagedFileReadAsTheModel) {
    std::string model;
    std::mt19937 rng(11);
    while (model.size() < 250000) {
        const int n = static_cast<int>(rng() % 120);
        for (int i = 0; i < n; ++i) model += static_cast<char>('a' + rng() % 26);
        model += rng() % 5 == 0 ? "\r" : "\r\n";
    }
    ASSERT_EQ(load(model), 1);
    const uint32_t dest = store_state().undelete_buffer;
    const uint32_t room = store_state().undelete_size;
    int paged_reads = 0;
    for (int i = 0; i < 150; ++i) {
        const uint32_t a = rng() % (model.size() - room);
        uint32_t b = a + 1 + rng() % (room - 1);
        // Positions stand on characters, never between a CR and its LF.
        if (model[b] == '\n' && model[b - 1] == '\r') ++b;
        named(0, 6) = pos_at(a);
        named(0, 7) = pos_at(b);
        // The cursor elsewhere pages the range out, often in part.
        cur_pos(kCurrent) = pos_at(static_cast<uint32_t>(rng() % model.size()));
        make_current_resident();
        if (named(0, 6).paged || named(0, 7).paged) ++paged_reads;
        const uint32_t n = range_length(named(0, 6), named(0, 7));
        ASSERT_EQ(n, b - a);
        ASSERT_EQ(read_range(named(0, 6), n, dest), 1);
        std::string got(n, '\0');
        copy_out(dest, reinterpret_cast<uint8_t*>(got.data()), n);
        ASSERT_EQ(got, model.substr(a, n)) << "range " << a << ".." << b;
    }
    EXPECT_GT(paged_reads, 50);
    expect_ok();
}

TEST_F(RangeIo, AnLfJoiningALoneCrLeavesTheDestinationAfterThePair) {
    ASSERT_EQ(load("ab\rcd\nq"), 1);
    named(0, 0) = pos_at(5);        // the LF
    cur_pos(kCurrent) = pos_at(3);  // "c", just after the lone CR
    ASSERT_EQ(insert_copy_before(named(0, 0), cur_pos(kBottom), &cur_pos(kCurrent)), 1);
    EXPECT_EQ(text(), "ab\r\nqcd\nq");
    EXPECT_EQ(index_of(cur_pos(kCurrent)), 4);
    EXPECT_EQ(cur_pos(kCurrent).offset, 0);
    expect_ok();
}

// A source whose last byte is an end-of-text mark: the pieces before it go
// in, the last is refused, and those that went in come out again.
TEST_F(RangeIo, ARefusedInsertionLeavesTheTextAsItWas) {
    setup(0x700);
    std::string t;
    for (int i = 0; i < 2000; ++i) t += "line\r\n";
    ASSERT_EQ(load(t), 1);
    cur_pos(kCurrent) = pos_at(12);
    const StoreState& st = store_state();
    const std::string source = std::string(4000, 'x') + "\x1a";
    for (size_t i = 0; i < source.size(); ++i)
        put_byte(st.undelete_buffer + static_cast<uint32_t>(i), static_cast<uint8_t>(source[i]));
    TextPos s;
    s.addr = st.undelete_buffer;
    TextPos e = s;
    e.addr += static_cast<uint32_t>(source.size());
    EXPECT_EQ(insert_copy_before(s, e, &cur_pos(kCurrent)), 0);
    EXPECT_EQ(text(), t);
    EXPECT_EQ(index_of(cur_pos(kCurrent)), 12);
    ASSERT_EQ(report_state().errors.size(), 1u);
    expect_ok();
}

}  // namespace
