/*
 * Checks that escaping bytes to printable text and reading them back loses nothing, and that a
 * broken escape gives no value instead of a guess.
 */
#include "tools/dryrun/escapes.h"

#include <gtest/gtest.h>

namespace tarkelo::dryrun {
namespace {

TEST(Escapes, WritesControlHighAndBackslashBytesAsEscapes) {
    // The length is given because the literal holds a NUL, which would end it early.
    const std::string bytes("a\\b\r\n\t\0\x7f\xe9~ ", 11);
    EXPECT_EQ(Escape(bytes), "a\\\\b\\r\\n\\t\\x00\\x7F\\xE9~ ");
}

TEST(Escapes, ReadingBackGivesEveryByte) {
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    EXPECT_EQ(Unescape(Escape(all)), all);
    EXPECT_EQ(Unescape("\\x4a\\x4B"), "JK");
}

TEST(Escapes, MalformedEscapesAreRefused) {
    for (const char* text : {"\\", "ab\\", "\\q", "\\x", "\\x4", "\\xG1", "\\x1G"}) {
        EXPECT_FALSE(Unescape(text).has_value()) << text;
    }
}

}  // namespace
}  // namespace tarkelo::dryrun
