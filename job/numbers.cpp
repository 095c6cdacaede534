/*
 * Turns field texts into integers and reals, and reals back into text, without keeping any state
 * between calls. Both readers walk the text from the left and give nullopt as soon as a part does
 * not fit. The integer path strips blanks and sign, then hands the bare digits to the hexadecimal
 * or the decimal helper. The real path rebuilds the number with '.' as its mark, converts that
 * copy, and throws only when the magnitude is too large. Writing goes the other way: the value is
 * reduced to significant digits and a decimal exponent, from which a plain or an exponent layout
 * is built.
 */
#include "job/numbers.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <system_error>

#include "core/ascii.h"
#include "core/error.h"

namespace tarkelo {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

std::size_t SkipBlanks(std::string_view text, std::size_t pos) {
    while (pos < text.size() && text[pos] == ' ') ++pos;
    return pos;
}

// Up to 8 hex digits make a 32-bit pattern; the pattern is the two's complement value, so
// "$FFFFFFFF" is -1 and a sign in front negates that value.
std::optional<std::int32_t> ReadHexDigits(std::string_view digits, bool negative) {
    // Leading zeros count towards the eight, so "$000000001" is refused; the limit also means the
    // shift below never pushes a digit out.
    if (digits.empty() || digits.size() > 8)
        return std::nullopt;
    std::uint32_t pattern = 0;
    for (char c : digits) {
        int value = AsciiHexDigitValue(c);
        if (value < 0)
            return std::nullopt;
        pattern = (pattern << 4) | static_cast<std::uint32_t>(value);
    }
    // Negating the unsigned pattern wraps instead of overflowing: "-$FFFFFFFF" gives 1, and
    // "-$80000000" stays -2147483648.
    if (negative)
        pattern = 0u - pattern;
    return static_cast<std::int32_t>(pattern);
}

std::optional<std::int32_t> ReadDecimalDigits(std::string_view digits, bool negative) {
    if (digits.empty())
        return std::nullopt;
    // The magnitude of the most negative value is one more than the largest positive one.
    const std::uint64_t limit = negative ? std::uint64_t{1} << 31 : (std::uint64_t{1} << 31) - 1;
    std::uint64_t magnitude = 0;
    for (char c : digits) {
        if (!IsDigit(c))
            return std::nullopt;
        magnitude = magnitude * 10 + static_cast<std::uint64_t>(c - '0');
        // Checked after each digit, so the magnitude stays far below the 64-bit limit however long
        // the text is. "2147483648" passes with a minus in front and is refused without one.
        if (magnitude > limit)
            return std::nullopt;
    }
    const auto pattern = static_cast<std::uint32_t>(magnitude);
    // For the magnitude 2147483648 the unsigned negation gives the pattern 80000000 hex, which is
    // the most negative value; negating a signed 32-bit integer could not reach it.
    return static_cast<std::int32_t>(negative ? 0u - pattern : pattern);
}

// Sets prefixLength only when it returns true. A lone "0" is no prefix and goes on as a decimal
// number.
bool StartsWithHexPrefix(std::string_view text, std::size_t& prefixLength) {
    if (!text.empty() && (text[0] == '$' || text[0] == 'x' || text[0] == 'X')) {
        prefixLength = 1;
        return true;
    }
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        prefixLength = 2;
        return true;
    }
    return false;
}

// Where the exponent of a real text that is out of the double range says whether it is too large
// (overflow) or too small (it then reads as 0): the decimal exponent of its leading digit.
bool IsTooLarge(std::string_view integerDigits, std::string_view fractionDigits,
                long long exponent) {
    // "123" starts at exponent 2. "0.00123" starts at 0 and loses 3 for its leading zeros, giving
    // -3, as in 1.23E-3.
    long long leading = static_cast<long long>(integerDigits.size()) - 1;
    std::size_t zeros = 0;
    std::string all = std::string(integerDigits) + std::string(fractionDigits);
    while (zeros < all.size() && all[zeros] == '0') ++zeros;
    leading -= static_cast<long long>(zeros);
    // Comparing with 0 is enough because the caller asks only after the conversion was out of
    // range, when the exponent lies far to one side.
    return leading + exponent >= 0;
}

}  // namespace

// The sign comes before the prefix, so "-0x10" is -16. Blanks after the sign or after the digits
// make the text invalid, since the digit helpers accept nothing but digits.
std::optional<std::int32_t> ReadInteger(std::string_view text) {
    std::size_t pos = SkipBlanks(text, 0);
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    std::string_view rest = text.substr(pos);
    std::size_t prefixLength = 0;
    if (StartsWithHexPrefix(rest, prefixLength)) {
        return ReadHexDigits(rest.substr(prefixLength), negative);
    }
    return ReadDecimalDigits(rest, negative);
}

std::int32_t ReadInteger(std::string_view text, std::int32_t fallback) {
    return ReadInteger(text).value_or(fallback);
}

std::optional<double> ReadReal(std::string_view text, const NumberFormat& format) {
    std::size_t pos = SkipBlanks(text, 0);
    std::string number;  // the text for the conversion, with '.' as its decimal point
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        // std::from_chars accepts a leading minus but no plus, so only the minus is copied.
        if (text[pos] == '-')
            number += '-';
        ++pos;
    }
    const std::size_t integerStart = pos;
    while (pos < text.size() && IsDigit(text[pos])) ++pos;
    std::string_view integerDigits = text.substr(integerStart, pos - integerStart);
    std::string_view fractionDigits;
    // Either mark reads as the decimal mark: these texts have no digit grouping, so "1,33" and
    // "1.33" are the same number under any locale (a Setup.ini moves between PCs and locales).
    if (pos < text.size() &&
        (text[pos] == format.decimalSeparator || text[pos] == ',' || text[pos] == '.')) {
        const std::size_t fractionStart = ++pos;
        while (pos < text.size() && IsDigit(text[pos])) ++pos;
        fractionDigits = text.substr(fractionStart, pos - fractionStart);
    }
    // One side of the mark may be empty: ",5" is passed on as "0.5" and "5," as "5", but a mark
    // alone is refused.
    if (integerDigits.empty() && fractionDigits.empty())
        return std::nullopt;
    number.append(integerDigits.empty() ? std::string_view("0") : integerDigits);
    if (!fractionDigits.empty()) {
        number += '.';
        number.append(fractionDigits);
    }

    long long exponent = 0;
    if (pos < text.size() && (text[pos] == 'E' || text[pos] == 'e')) {
        ++pos;
        bool negativeExponent = false;
        if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
            negativeExponent = text[pos] == '-';
            ++pos;
        }
        const std::size_t exponentStart = pos;
        while (pos < text.size() && IsDigit(text[pos])) {
            // Saturate: anything this large is out of range either way.
            if (exponent < 1000000000)
                exponent = exponent * 10 + (text[pos] - '0');
            ++pos;
        }
        // An exponent mark needs at least one digit, so "1E" and "1E+" are refused.
        if (pos == exponentStart)
            return std::nullopt;
        if (negativeExponent)
            exponent = -exponent;
        number += 'e';
        number += std::to_string(exponent);
    }
    pos = SkipBlanks(text, pos);
    if (pos != text.size())
        return std::nullopt;

    double value = 0.0;
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    // In this case value is left unchanged and the error code is the same for too large and too
    // small, so the direction is worked out from the digits.
    if (ec == std::errc::result_out_of_range) {
        if (IsTooLarge(integerDigits, fractionDigits, exponent)) {
            throw Error("Floating point overflow");
        }
        // number holds at least one digit here, so its first character can be read; a tiny
        // negative number keeps its sign as -0.0.
        return number[0] == '-' ? -0.0 : 0.0;
    }
    if (ec != std::errc() || end != number.data() + number.size())
        return std::nullopt;
    return value;
}

std::string WriteReal(double value, const NumberFormat& format) {
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value < 0 ? "-INF" : "INF";
    // Negative zero compares equal to 0.0 too, so it is written without a sign.
    if (value == 0.0)
        return "0";

    // Fifteen significant digits, correctly rounded: "d.dddddddddddddde+XX".
    char buffer[64];
    // The longest result is 22 characters (sign, 15 digits, point, "e-308"), so the buffer always
    // suffices.
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 14);
    std::string_view scientific(buffer, static_cast<std::size_t>(result.ptr - buffer));

    std::string text;
    if (scientific.front() == '-') {
        text += '-';
        scientific.remove_prefix(1);
    }
    const std::size_t ePos = scientific.find('e');
    std::string digits;
    // Collects the digits without the point: 1234.5 becomes "12345" with exponent 3.
    for (char c : scientific.substr(0, ePos)) {
        if (IsDigit(c))
            digits += c;
    }
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    const int exponent = std::atoi(std::string(scientific.substr(ePos + 1)).c_str());

    // Plain notation covers exponents -4 to 14: 0.0001 is written out, while 0.00001 becomes
    // "1E-5" and 10 to the 15th becomes "1E15".
    if (exponent < -4 || exponent >= 15) {
        text += digits[0];
        if (digits.size() > 1) {
            text += format.decimalSeparator;
            text.append(digits, 1);
        }
        text += 'E';
        text += std::to_string(exponent);
        return text;
    }
    // 0.00123 has digits "123" and exponent -3, so two zeros go between the separator and the
    // digits.
    if (exponent < 0) {
        text += '0';
        text += format.decimalSeparator;
        text.append(static_cast<std::size_t>(-exponent - 1), '0');
        text += digits;
        return text;
    }
    const auto integerLength = static_cast<std::size_t>(exponent) + 1;
    // Zeros dropped earlier are put back where they hold a place: 1200 has digits "12" and integer
    // length 4, so two are added.
    if (digits.size() <= integerLength) {
        text += digits;
        text.append(integerLength - digits.size(), '0');
        return text;
    }
    // 1234.5 has integer length 4, so "1234" goes before the separator and "5" after it.
    text.append(digits, 0, integerLength);
    text += format.decimalSeparator;
    text.append(digits, integerLength);
    return text;
}

}  // namespace tarkelo
