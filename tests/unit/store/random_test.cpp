// The randomized model run on small blocks, for a few fixed seeds.
#include <gtest/gtest.h>

#include "store_fixture.h"
#include "store_random.h"

namespace {

class StoreRandom : public StoreTest, public ::testing::WithParamInterface<uint64_t> {};

TEST_P(StoreRandom, MatchesTheModelAfterEveryStep) {
    RandomRunOptions o;
    o.seed = GetParam();
    o.steps = 600;
    o.max_file = 3000;
    o.max_copy = 2500;
    o.dir = dir_;
    RandomRunResult r = run_store_random(o);
    EXPECT_TRUE(r.ok) << r.failure;
    EXPECT_GT(r.swap_writes, 0u);
}

INSTANTIATE_TEST_SUITE_P(Seeds, StoreRandom, ::testing::Values(1u, 2u, 3u, 4u, 20260101u));

}  // namespace
