// The randomized model run on small blocks, for a few fixed seeds.
#include <gtest/gtest.h>

#include <tuple>

#include "store_fixture.h"
#include "store_random.h"

namespace {

// A seed and the block's size in paragraphs: 28 KB (a text area smaller
// than one long line), 64 KB and 100 KB.
class StoreRandom : public StoreTest,
                    public ::testing::WithParamInterface<std::tuple<uint64_t, uint32_t>> {};

TEST_P(StoreRandom, MatchesTheModelAfterEveryStep) {
    RandomRunOptions o;
    o.seed = std::get<0>(GetParam());
    o.paragraphs = std::get<1>(GetParam());
    o.steps = 600;
    o.max_file = 3000;
    o.max_copy = 2500;
    o.dir = dir_;
    RandomRunResult r = run_store_random(o);
    EXPECT_TRUE(r.ok) << r.failure;
    EXPECT_GT(r.swap_writes, 0u);
    EXPECT_GT(r.replaces, 0u);
    EXPECT_GT(r.undos, 0u);
    EXPECT_GT(r.redos, 0u);
    EXPECT_GT(r.undone_to_load, 0u);  // every run ends with all of it undone
}

INSTANTIATE_TEST_SUITE_P(Seeds, StoreRandom,
                         ::testing::Values(std::make_tuple(1u, 0x700u), std::make_tuple(2u, 0x700u),
                                           std::make_tuple(3u, 0x700u),
                                           std::make_tuple(4u, 0x1000u),
                                           std::make_tuple(5u, 0x1000u),
                                           std::make_tuple(6u, 0x1900u),
                                           std::make_tuple(20260101u, 0x1900u)));

// Now and then a file of hundreds of thousands of lines or a line of
// megabytes, many times the block: checked every few steps, as each check
// rebuilds every text.
TEST_F(StoreTest, RandomRunsOnFilesManyTimesTheBlock) {
    for (uint64_t seed : {31u, 32u}) {
        RandomRunOptions o;
        o.seed = seed;
        o.paragraphs = 0x1000;
        o.steps = 200;
        o.max_file = 3000;
        o.max_copy = 200000;
        o.big_file = 1500000;
        o.big_percent = 40;
        o.check_every = 5;
        o.dir = dir_;
        RandomRunResult r = run_store_random(o);
        EXPECT_TRUE(r.ok) << r.failure;
        EXPECT_GT(r.swap_writes, 1000000u) << seed;
    }
}

}  // namespace
