#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace tarkelo {

// Okno/Meritko: how much larger the whole window is drawn, for an operator who reads it from a
// few steps away (1.5 draws every control, font and line half as large again). Set by hand in
// Setup.ini and never written by the program. The toolkit takes it as its scale factor, which
// must be known before the application object exists, so it is read on its own, first.
inline constexpr double kMinWindowScale = 0.5;
inline constexpr double kMaxWindowScale = 4.0;

// A value of the key: a real number with either decimal mark ("1,5" or "1.5") from
// kMinWindowScale to kMaxWindowScale. The failure says what is wrong with it.
Result<double> ParseWindowScale(std::string_view text);

// The key in the settings file at `path`: nothing when it is missing or empty (the window at its
// own size), a failure naming the file when its value is no scale.
Result<std::optional<double>> LoadWindowScale(const std::string& path);

// Hands the scale in the settings file at `path` to the toolkit (QT_SCALE_FACTOR), before the
// application object is made. A QT_SCALE_FACTOR set in the environment wins: a one-off start on
// another screen need not edit the file. The failure is a bad value, which leaves the window at its
// own size.
Result<void> ApplyWindowScale(const std::string& path);

}  // namespace tarkelo
