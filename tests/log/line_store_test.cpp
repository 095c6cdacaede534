#include "log/line_store.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarkelo {
namespace {

std::vector<std::string> AllLines(const LineStore& store) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < store.Size(); ++i) lines.emplace_back(store.At(i));
    return lines;
}

TEST(LineStore, KeepsLinesInOrderAcrossBlocksWithTheirBytesUnaltered) {
    LineStore store(16);
    const std::vector<std::pair<std::string, std::string>> appended = {
        {"> ", "M1=100*"},
        {">             ", std::string("M2=OK*\r\n", 8)},
        {"> ", ""},
        {"> ", std::string("a\0b", 3)},                     // NUL inside a line
        {"> ", "a line longer than one block of sixteen"},  // gets a block of its own
        {">", "\x7f\xe9\xff"},
    };
    std::vector<std::string> expected;
    for (const auto& [prefix, text] : appended) {
        store.Append(prefix, text);
        expected.push_back(prefix + text);
    }
    EXPECT_EQ(AllLines(store), expected);
    EXPECT_GT(store.Blocks(), 2u);
}

TEST(LineStore, DroppingTheOldestBlockRemovesExactlyItsLinesAndKeepsIndexingFromTheOldest) {
    LineStore store(24);
    for (int i = 0; i < 10; ++i) {
        store.Append("L", std::to_string(i));  // two bytes and an offset: four lines a block
    }
    ASSERT_EQ(store.OldestBlockLines(), 4u);
    const std::size_t heldBefore = store.HeldBytes();

    store.DropOldestBlock();

    EXPECT_EQ(AllLines(store), (std::vector<std::string>{"L4", "L5", "L6", "L7", "L8", "L9"}));
    EXPECT_LT(store.HeldBytes(), heldBefore);
    store.Append("L", "x");
    EXPECT_EQ(store.At(store.Size() - 1), "Lx");
}

TEST(LineStore, ClearEmptiesAndTheStoreIsUsableAgain) {
    LineStore store(8);
    for (int i = 0; i < 10; ++i) store.Append("L", std::to_string(i));
    store.Clear();
    EXPECT_TRUE(store.Empty());
    EXPECT_EQ(store.HeldBytes(), 0u);
    EXPECT_EQ(store.Blocks(), 0u);
    store.Append("> ", "M1?*");
    EXPECT_EQ(AllLines(store), std::vector<std::string>{"> M1?*"});
}

TEST(LineStore, HoldsLittleMoreThanTheLinesOwnBytes) {
    // Many short lines: the overhead must stay at one 32-bit offset per line.
    LineStore store;
    constexpr std::size_t kLines = 200'000;
    std::size_t lineBytes = 0;
    for (std::size_t i = 0; i < kLines; ++i) {
        const std::string_view text = (i % 2 == 0) ? "M2?*" : "M2=OK*\r\n";
        store.Append(i % 2 == 0 ? "> " : ">             ", text);
        lineBytes += (i % 2 == 0 ? 2 : 14) + text.size();
    }
    // Allow for the unfilled tail of the last block and less than a line left over in the others.
    const std::size_t allowance = LineStore::kDefaultBlockBytes + store.Blocks() * 26;
    EXPECT_LE(store.HeldBytes(), lineBytes + kLines * sizeof(std::uint32_t) + allowance);
    EXPECT_GE(store.HeldBytes(), lineBytes + kLines * sizeof(std::uint32_t));
}

}  // namespace
}  // namespace tarkelo
