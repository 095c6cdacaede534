#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "job/number_format.h"

namespace tarkelo {

// Integer value of a field text: optional leading blanks, optional sign, then decimal digits or a
// hexadecimal number after "$", "x" or "0x" (letters in either case), nothing after them, within
// the signed 32-bit range. nullopt for any other text.
std::optional<std::int32_t> ReadInteger(std::string_view text);
std::int32_t ReadInteger(std::string_view text, std::int32_t fallback);

// Real value of a field text: optional blanks, sign, digits with at most one decimal mark (",", "."
// or the format's separator), optional exponent, optional trailing blanks. nullopt for any other
// text. Throws tarkelo::Error
// ("Floating point overflow") for a number beyond the double range.
std::optional<double> ReadReal(std::string_view text, const NumberFormat& format);

// A real number in the general form: at most 15 significant digits, trailing zeros dropped, the
// regional decimal separator.
std::string WriteReal(double value, const NumberFormat& format);

}  // namespace tarkelo
