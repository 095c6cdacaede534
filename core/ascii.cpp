/*
 * Folds only the bytes A-Z by arithmetic and calls no locale-dependent function; the prefix test
 * cuts the text to the prefix's length and leaves the comparison to the equality test.
 */
#include "core/ascii.h"

namespace tarkelo {

char AsciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

int AsciiHexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    // 'C' gives 2 + 10 = 12, the same as 'c'.
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool SameNameIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i]))
            return false;
    }
    return true;
}

bool StartsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           SameNameIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
}

}  // namespace tarkelo
