#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "job/fields.h"
#include "job/number_format.h"

namespace tarkelo {

// The integers a, b and d captured from the parameter fields.
struct ParameterValues {
    std::int32_t ValueA = 0;
    std::int32_t ValueB = 0;
    std::int32_t ValueD = 0;
    bool operator==(const ParameterValues&) const = default;
};

// Reads the parameter fields, sets a, b and d, and rewrites Edit4, Edit6, Editc and Editd, in
// nine steps. Throws tarkelo::Error at the step that overflows; the later steps are not done.
void RecomputeParameters(ParameterFields& fields, ParameterValues& values,
                         const NumberFormat& format);

// The text with the first occurrence of token (compared byte for byte) replaced.
std::string ReplaceFirst(std::string_view text, std::string_view token,
                         std::string_view replacement);

// The line with its twelve parameter tokens replaced, in order.
std::string SubstituteParameters(std::string_view line, const ParameterFields& fields,
                                 const ParameterValues& values);

}  // namespace tarkelo
