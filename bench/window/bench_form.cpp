/*
 * Starts from the default form options and overrides just two of them.
 */
#include "bench_form.h"

namespace tarkelo::bench {

FormOptions BenchFormOptions(const std::string& settings) {
    FormOptions options;
    // Captures a copy, so the callback stays valid after the caller's string is gone.
    options.settingsPath = [settings] { return settings; };
    options.numberFormat.decimalSeparator = ',';
    return options;
}

}  // namespace tarkelo::bench
