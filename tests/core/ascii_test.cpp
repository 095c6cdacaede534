#include "core/ascii.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace tarkelo
