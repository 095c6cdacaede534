// The window's options for a bench window.
#pragma once

#include <string>

#include "shell/main_window.h"

namespace tarkelo::bench {

// A window that keeps its settings in `settings` and writes real numbers with a decimal comma.
FormOptions BenchFormOptions(const std::string& settings);

}  // namespace tarkelo::bench
