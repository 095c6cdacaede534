/*
 * Checks the two statistics on small hand-made samples whose answers can be counted off by hand. A
 * wrong rank shows as another sample value.
 */
#include "quantile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarkelo::bench {
namespace {

struct RankCase {
    std::string name;
    std::vector<double> values;
    double q;
    double expected;
};

// Nearest rank: the ceil(q * n)-th smallest, never an interpolation, never past either end.
TEST(Quantile, TakesTheNearestRank) {
    const std::vector<double> unsorted{5, 1, 4, 2, 3};
    // The rank is q * n rounded up: 0.41 * 5 = 2.05 gives the third smallest, 3. With q = 0 that
    // would be rank 0, so the first value is the floor.
    const std::vector<RankCase> cases{
        {"p0 is the smallest", unsorted, 0.0, 1},
        {"q * n whole: that rank", unsorted, 0.4, 2},
        {"q * n just above a whole: the next rank", unsorted, 0.41, 3},
        {"p99 of five is the largest", unsorted, 0.99, 5},
        {"p100 is the largest", unsorted, 1.0, 5},
        {"median of an even count is the lower middle", {4, 1, 3, 2}, 0.5, 2},
        {"one value is every quantile", {7}, 0.01, 7},
        {"empty gives 0", {}, 0.99, 0},
    };
    for (const RankCase& c : cases) {
        EXPECT_EQ(Quantile(c.values, c.q), c.expected) << c.name;
    }
}

TEST(Summarise, GivesMedianMinMaxAndZerosWhenEmpty) {
    // Sorted 2, 4, 7, 9: the median is the second, 4, not the mean 5.5.
    const Summary s = Summarise({9, 2, 7, 4});
    EXPECT_EQ(s.median, 4);
    EXPECT_EQ(s.min, 2);
    EXPECT_EQ(s.max, 9);
    const Summary empty = Summarise({});
    EXPECT_EQ(empty.median, 0);
    EXPECT_EQ(empty.min, 0);
    EXPECT_EQ(empty.max, 0);
}

}  // namespace
}  // namespace tarkelo::bench
