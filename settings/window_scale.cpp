#include "settings/window_scale.h"

#include <charconv>
#include <cstdlib>

#include "core/error.h"
#include "job/numbers.h"
#include "settings/profile_file.h"

namespace tarkelo {

namespace {

constexpr std::string_view kWindow = "Okno";
constexpr std::string_view kScaleKey = "Meritko";
constexpr const char* kScaleVariable = "QT_SCALE_FACTOR";

}  // namespace

Result<double> ParseWindowScale(std::string_view text) {
    std::optional<double> scale;
    try {
        // Either mark reads as the decimal mark, whatever the locale.
        scale = ReadReal(text, NumberFormat{'.'});
    } catch (const Error&) {
        // A number beyond the double range is out of range as much as 40 is.
        return Failure{"Meritko \"" + std::string(text) + "\" je mimo rozsah 0,5 az 4"};
    }
    if (!scale)
        return Failure{"Meritko \"" + std::string(text) + "\" neni cislo"};
    if (!(*scale >= kMinWindowScale && *scale <= kMaxWindowScale))
        return Failure{"Meritko \"" + std::string(text) + "\" je mimo rozsah 0,5 az 4"};
    return *scale;
}

Result<std::optional<double>> LoadWindowScale(const std::string& path) {
    const std::string text = ReadProfileFile(path).ReadString(kWindow, kScaleKey, "");
    if (text.empty())
        return std::optional<double>();
    Result<double> scale = ParseWindowScale(text);
    if (!scale)
        return Failure{path + ": [Okno] " + scale.error() + ", okno zustava v puvodni velikosti."};
    return std::optional<double>(*scale);
}

Result<void> ApplyWindowScale(const std::string& path) {
    const char* given = std::getenv(kScaleVariable);
    if (given != nullptr && given[0] != '\0')
        return {};
    Result<std::optional<double>> scale = LoadWindowScale(path);
    if (!scale)
        return Failure{scale.error()};
    if (*scale) {
        // The toolkit reads the variable with a decimal point, whatever locale the process has
        // taken on by now (to_chars is the one conversion that never follows the locale).
        char value[32] = {};
        std::to_chars(value, value + sizeof value - 1, **scale);
        ::setenv(kScaleVariable, value, 1);
    }
    return {};
}

}  // namespace tarkelo
