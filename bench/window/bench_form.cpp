/*
 * Supplies a bench window's options and shuts that window down.
 */
#include "bench_form.h"

#include <QPushButton>

namespace tarkelo::bench {

FormOptions BenchFormOptions(const std::string& settings) {
    FormOptions options;
    // Captured by value: the callback may run after the caller's string is gone.
    options.settingsPath = [settings] { return settings; };
    options.numberFormat.decimalSeparator = ',';
    return options;
}

void StopAndClose(TForm1& form) {
    if (auto* stop = form.findChild<QPushButton*>(QStringLiteral("Button7")))
        stop->click();
    form.close();
}

}  // namespace tarkelo::bench
