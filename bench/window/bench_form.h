// The window's options for a bench window.
#pragma once

#include <string>

#include "shell/main_window.h"

namespace tarkelo::bench {

// A window that keeps its settings in `settings` and writes real numbers with a decimal comma.
FormOptions BenchFormOptions(const std::string& settings);

// Ends a round's run with "STOP" and closes the window. A window closed during a run leaves the
// run to be offered at the next start, and the next round's window in the same folder would wait
// for that question.
void StopAndClose(TForm1& form);

}  // namespace tarkelo::bench
