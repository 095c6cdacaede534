/*
 * Pins down how texts become 32-bit integers and doubles, and how doubles become texts. A text
 * that is no number gives std::nullopt, while a real too large for a double throws an Error. The
 * decimal mark travels in a NumberFormat passed to each real conversion, so the tests choose it
 * themselves and share no state. The last test chains WriteReal into ReadReal to show that the two
 * agree.
 */
#include "job/numbers.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "core/error.h"

namespace tarkelo {
namespace {

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

struct IntegerCase {
    std::string text;
    std::optional<std::int32_t> expected;
};

TEST(ReadIntegerTest, ReadsDecimalAndHexadecimalTexts) {
    // Hexadecimal digits fill a 32-bit pattern, so "$80000000" reads as the smallest value and
    // "$FFFFFFFF" as -1. A sign before the prefix then negates with wraparound: "-$FFFFFFFF" gives
    // 1, and "-$80000000" stays at kMin because +2147483648 has no 32-bit form.
    const IntegerCase cases[] = {
        {"0", 0},
        {"123", 123},
        {"   42", 42},
        {"+7", 7},
        {"-7", -7},
        {" -0", 0},
        {"0000000000000000012", 12},
        {"2147483647", kMax},
        {"-2147483648", kMin},
        {"$FF", 255},
        {"$ff", 255},
        {"x1A", 26},
        {"X1a", 26},
        {"0x10", 16},
        {"0X10", 16},
        {"  $7FFFFFFF", kMax},
        {"$80000000", kMin},
        {"$FFFFFFFF", -1},
        {"$00000001", 1},
        {"-$10", -16},
        {"+0x10", 16},
        {" -$1", -1},
        {"-$FFFFFFFF", 1},
        {"-$80000000", kMin},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("text \"" + c.text + "\"");
        EXPECT_EQ(ReadInteger(c.text), c.expected);
    }
}

TEST(ReadIntegerTest, RejectsTextsThatAreNoInteger) {
    // Out of range counts as no integer, so "2147483648" fails by one. Hexadecimal texts are
    // limited to eight digits, which rejects "$000000001" though its value is 1; decimal texts may
    // have many leading zeros. Blanks may only lead, and a tab is no blank.
    const char* const cases[] = {
        "",      "   ", "+",   "-",   "--5", "+-5",        "- 5",         "12 ",
        "12abc", "1e2", "1.0", "1,0", "abc", "2147483648", "-2147483649", "99999999999999999999",
        "$",     "0x",  "x",   "$G",  "$ 1", "0x-1",       "$100000000",  "$000000001",
        "0x1g",  "\t5", "5\n",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(std::string("text \"") + text + "\"");
        EXPECT_EQ(ReadInteger(text), std::nullopt);
    }
}

TEST(ReadIntegerTest, FallbackStandsInForTextsThatAreNoInteger) {
    EXPECT_EQ(ReadInteger("abc", 1), 1);
    EXPECT_EQ(ReadInteger("", 0), 0);
    // A readable text wins over the fallback: 25 comes back, not 1.
    EXPECT_EQ(ReadInteger("25", 1), 25);
}

struct RealCase {
    std::string text;
    char separator;
    std::optional<double> expected;
};

TEST(ReadRealTest, ReadsTextsWithTheRegionalSeparator) {
    // Only one decimal mark may appear, so grouped texts such as "1.234,5" fail. Blanks are
    // accepted at both ends, unlike in ReadInteger. The smallest denormal is about 4.94e-324;
    // "2e-324" is less than half of it and rounds to 0.
    const RealCase cases[] = {
        {"1,33", ',', 1.33},
        {"1.33", '.', 1.33},
        // Either mark reads under any locale: these texts have no digit grouping.
        {"1.33", ',', 1.33},
        {"1,33", '.', 1.33},
        {"-0.5e1", ',', -5.0},
        {"1.234,5", ',', std::nullopt},
        {"1,234.5", '.', std::nullopt},
        {"  -2,5  ", ',', -2.5},
        {"+,5", ',', 0.5},
        {"-.5", '.', -0.5},
        {"5,", ',', 5.0},
        {"100", ',', 100.0},
        {"1e2", ',', 100.0},
        {"1E+2", ',', 100.0},
        {"2,5e-1", ',', 0.25},
        {"2.5E-1 ", '.', 0.25},
        {"0,1", ',', 0.1},
        {"123456789012345678901234567890", ',', 123456789012345678901234567890.0},
        {"1,7976931348623157e308", ',', DBL_MAX},
        {"2,2250738585072014E-308", ',', DBL_MIN},
        {"4,9406564584124654e-324", ',', std::numeric_limits<double>::denorm_min()},
        {"1e-400", ',', 0.0},
        {"-1e-400", ',', 0.0},
        {"2e-324", ',', 0.0},
        {"0e999999999999", ',', 0.0},
        {"0,000001e-320", ',', 0.0},
        {"", ',', std::nullopt},
        {"   ", ',', std::nullopt},
        {",", ',', std::nullopt},
        {"-", ',', std::nullopt},
        {"- 1", ',', std::nullopt},
        {"1 ,5", ',', std::nullopt},
        {"1,2,3", ',', std::nullopt},
        {"1e", ',', std::nullopt},
        {"1e+", ',', std::nullopt},
        {"1e 2", ',', std::nullopt},
        {"e5", ',', std::nullopt},
        {",e5", ',', std::nullopt},
        {"1,33x", ',', std::nullopt},
        {"$10", ',', std::nullopt},
        {"0x10", ',', std::nullopt},
        {"inf", ',', std::nullopt},
        {"nan", ',', std::nullopt},
        {"++1", ',', std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("text \"" + c.text + "\" separator '" + c.separator + "'");
        EXPECT_EQ(ReadReal(c.text, NumberFormat{c.separator}), c.expected);
    }
}

TEST(ReadRealTest, NumberBeyondTheDoubleRangeIsAnOverflow) {
    // Digits and exponent count together: 290 alone would fit a double, but the long run of digits
    // before it carries the last text past the limit of about 1.8e308.
    for (const char* text : {"1e400", "-1e400", "1,8e308", "1e99999999999999999999",
                             "100000000000000000000000000000e290"}) {
        SCOPED_TRACE(text);
        try {
            ReadReal(text, NumberFormat{','});
            // Reached only when ReadReal returns; without it a missing exception would let the
            // test pass.
            ADD_FAILURE() << "no error";
        } catch (const Error& error) {
            EXPECT_STREQ(error.what(), "Floating point overflow");
        }
    }
}

TEST(ReadRealTest, UnderflowKeepsTheSign) {
    // -0.0 compares equal to 0.0, so the table of readings cannot notice a lost sign; signbit can.
    const auto value = ReadReal("-1e-400", NumberFormat{','});
    ASSERT_TRUE(value.has_value());
    EXPECT_TRUE(std::signbit(*value));
}

struct WriteCase {
    double value;
    std::string comma;
    std::string point;
};

TEST(WriteRealTest, WritesTheGeneralForm) {
    // Rounding to 15 significant digits decides the form: 999999999999999.9 has 16 digits, rounds
    // up to 1e15 and so takes the exponent form. At the small end 0.0001 is still written plainly
    // and 0.00001 is not. The exponent has no plus sign or padding, and negative zero loses its
    // sign.
    const WriteCase cases[] = {
        {1.33, "1,33", "1.33"},
        {0.0, "0", "0"},
        {-0.0, "0", "0"},
        {100.0, "100", "100"},
        {-2.5, "-2,5", "-2.5"},
        {12.5, "12,5", "12.5"},
        {0.1, "0,1", "0.1"},
        {0.1 + 0.2, "0,3", "0.3"},
        {1.0 / 3.0, "0,333333333333333", "0.333333333333333"},
        {2.0 / 3.0, "0,666666666666667", "0.666666666666667"},
        {123456789012345.0, "123456789012345", "123456789012345"},
        {1e14, "100000000000000", "100000000000000"},
        {0.0001, "0,0001", "0.0001"},
        {-0.000123, "-0,000123", "-0.000123"},
        {0.00001, "1E-5", "1E-5"},
        {1.5e-7, "1,5E-7", "1.5E-7"},
        {1e15, "1E15", "1E15"},
        {999999999999999.9, "1E15", "1E15"},
        {1234567890123456.0, "1,23456789012346E15", "1.23456789012346E15"},
        {1e20, "1E20", "1E20"},
        {-1e20, "-1E20", "-1E20"},
        {1.7e308, "1,7E308", "1.7E308"},
        {DBL_MIN, "2,2250738585072E-308", "2.2250738585072E-308"},
        {std::numeric_limits<double>::denorm_min(), "4,94065645841247E-324",
         "4.94065645841247E-324"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.point);
        EXPECT_EQ(WriteReal(c.value, NumberFormat{','}), c.comma);
        EXPECT_EQ(WriteReal(c.value, NumberFormat{'.'}), c.point);
    }
}

TEST(WriteRealTest, WrittenTextReadsBackAsTheSameValue) {
    // Values with at most 15 significant digits survive the round trip exactly.
    for (double value : {1.33, -2.5, 0.1, 1e-5, 1.5e-7, 1e20, 123456789012345.0, 6.02214076e23}) {
        for (char separator : {',', '.'}) {
            const NumberFormat format{separator};
            SCOPED_TRACE(WriteReal(value, format));
            // Compared without tolerance; 1.0 / 3.0 would fail here because its written text drops
            // digits.
            EXPECT_EQ(ReadReal(WriteReal(value, format), format), value);
        }
    }
}

}  // namespace
}  // namespace tarkelo
