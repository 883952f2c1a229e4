// The editor fuzzer on fixed seeds, one for every file shape: the store's
// invariants hold before every key, no sanitizer fires, and where the run
// ends on its file, every step undone gives that file as it was loaded.
#include <gtest/gtest.h>

#include "editor_fuzz.h"

namespace {

TEST(Fuzz, FixedSeedsOfEveryShapeStayClean) {
    const int shapes = static_cast<int>(FileShape::kCount);
    int undone = 0;
    for (int shape = 0; shape < shapes; ++shape) {
        const bool large = shape == static_cast<int>(FileShape::kLongLines) ||
                           shape == static_cast<int>(FileShape::kManyLines);
        FuzzCase c;
        c.seed = 1000 + uint64_t(shape);
        c.shape = shape;
        c.keys = large ? 40 : 300;
        const FuzzResult r = run_fuzz_case(c);
        EXPECT_TRUE(r.ok) << "seed " << c.seed << " " << shape_name(r.shape) << " block "
                          << r.block_kb << " KB: " << r.what;
        EXPECT_GT(r.keys_played, 0) << shape_name(r.shape);
        undone += r.undone_to_load ? 1 : 0;
    }
    EXPECT_GT(undone, shapes / 2);
}

}  // namespace
