#pragma once

#include <string_view>

namespace tarkelo {

// Names, keywords and port prefixes compare without regard to the case of the ASCII letters a-z
// only; every other byte must match exactly, whatever the locale (a byte above 127 is a letter
// of some code page, and its case is not ours to guess).
char AsciiLower(char c);

// True when a and b are equal with ASCII letters taken without regard to case.
bool SameNameIgnoringAsciiCase(std::string_view a, std::string_view b);

// The value of a hexadecimal digit 0-9, a-f or A-F; -1 for any other byte (whatever the locale).
int AsciiHexDigitValue(char c);

// True when text begins with prefix, ASCII letters without regard to case.
bool StartsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix);

}  // namespace tarkelo
