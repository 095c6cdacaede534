#include "core/ascii.h"

#include <gtest/gtest.h>

#include <string_view>

namespace tarkelo {
namespace {

struct NameCase {
    const char* a;
    const char* b;
    bool same;
};

TEST(AsciiNames, OnlyTheLettersAToZIgnoreCase) {
    const NameCase cases[] = {
        {"JmenoProgramu", "jMENOprogramu", true},
        {"LOOP", "loop", true},
        {"a", "b", false},
        {"Com", "Com ", false},
        {"@", "`", false},        // 0x40 and 0x60 are no letters
        {"[", "{", false},        // nor are 0x5B and 0x7B
        {"\xc4", "\xe4", false},  // Latin-1 letters keep their case
    };
    for (const NameCase& c : cases) {
        EXPECT_EQ(SameNameIgnoringAsciiCase(c.a, c.b), c.same) << c.a << " / " << c.b;
    }
}

TEST(AsciiNames, PrefixIgnoresCase) {
    EXPECT_TRUE(StartsWithIgnoringAsciiCase("com4", "COM"));
    EXPECT_TRUE(StartsWithIgnoringAsciiCase("COM", "COM"));
    EXPECT_FALSE(StartsWithIgnoringAsciiCase("CO", "COM"));
    EXPECT_FALSE(StartsWithIgnoringAsciiCase("/dev/ttyS0", "COM"));
}

TEST(AsciiHexDigits, EveryDigitInEitherCaseAndNothingNextToThem) {
    for (const std::string_view digits : {"0123456789abcdef", "0123456789ABCDEF"}) {
        for (int value = 0; value < 16; ++value) {
            const char digit = digits[static_cast<std::size_t>(value)];
            EXPECT_EQ(AsciiHexDigitValue(digit), value) << digit;
        }
    }
    // The bytes either side of each range, a blank and a byte above 127.
    for (const char c : {'/', ':', '@', 'G', '`', 'g', ' ', '\xC1'}) {
        EXPECT_EQ(AsciiHexDigitValue(c), -1) << c;
    }
}

}  // namespace
}  // namespace tarkelo
