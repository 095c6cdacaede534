// The line index in 4 bytes a line, and in 8 once a start passes 32 bits: every operation the
// editor's edits use, against a plain list of 64-bit starts.
#include "job/line_starts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace tarkelo {
namespace {

void ExpectSame(const LineStarts& starts, const std::vector<std::size_t>& expected) {
    ASSERT_EQ(starts.Size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(starts[i], expected[i]) << i;
    // The offsets lie on both sides of the 32-bit limit. The search from index 0 must give the
    // first start greater than the offset, or the size if there is none: in {0, 4, 9, 20}, offset
    // 5 gives 2.
    for (const std::size_t offset : {std::size_t(0), std::size_t(5), std::size_t(UINT32_MAX),
                                     std::size_t(UINT32_MAX) + 1, std::size_t(1) << 40}) {
        const auto bound = std::upper_bound(expected.begin(), expected.end(), offset);
        EXPECT_EQ(starts.UpperBound(0, offset), std::size_t(bound - expected.begin())) << offset;
    }
}

TEST(LineStarts, EditsKeepEveryStartOnEitherSideOf32Bits) {
    // Sits 10 below the 32-bit limit: a shift by 100 carries it 90 past the limit, and kBig + 100
    // less 200 lands 110 below it.
    constexpr std::size_t kBig = std::size_t(UINT32_MAX) - 10;
    struct Case {
        const char* name;
        std::vector<std::size_t> initial;
        std::size_t first, last;  // replaced by `added` after the starts from `last` on shift
        std::vector<std::size_t> added;
        // Unsigned addition wraps, so std::size_t(0) - 3 moves a start back by 3: in the shrinking
        // case 20 becomes 17 and the list ends as {0, 17}.
        std::size_t delta;
    };
    const Case cases[] = {
        {"a text that grows", {0, 4, 9, 20}, 2, 3, {7, 8}, 5},
        {"a text that shrinks", {0, 4, 9, 20}, 1, 3, {}, std::size_t(0) - 3},
        {"a start shifted past 32 bits", {0, 10, kBig}, 2, 2, {}, 100},
        {"a start added past 32 bits", {0, 10, 20}, 3, 3, {std::size_t(1) << 33}, 0},
        {"a text shrinking back under 32 bits", {0, kBig + 100}, 1, 1, {}, std::size_t(0) - 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LineStarts starts;
        for (const std::size_t start : c.initial) starts.Add(start);
        ExpectSame(starts, c.initial);

        std::vector<std::size_t> expected = c.initial;
        // The index `last` counts in the list before the edit, so shifting comes before replacing,
        // here and in the calls below. The growing case gives {0, 4, 7, 8, 25}; after a
        // replacement, index 3 would be the new 8.
        for (std::size_t i = c.last; i < expected.size(); ++i) expected[i] += c.delta;
        expected.erase(expected.begin() + long(c.first), expected.begin() + long(c.last));
        expected.insert(expected.begin() + long(c.first), c.added.begin(), c.added.end());
        starts.Shift(c.last, c.delta);
        starts.Replace(c.first, c.last, c.added);
        ExpectSame(starts, expected);

        const LineStarts prefix = starts.Prefix(1);
        ExpectSame(prefix, {expected.front()});
        EXPECT_THROW((void)starts.At(expected.size()), std::out_of_range);
    }
}

}  // namespace
}  // namespace tarkelo
