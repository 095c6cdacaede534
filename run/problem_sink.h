#pragma once

#include <functional>
#include <string>

namespace tarkelo {

// Where a watcher of the run (the journal, the production record, the telemetry) says what went
// wrong with it: such a failure never stops the run, the operator is told on the status line. Each
// watcher says a failure once, as it happens, and may do so from a thread of its own; the owner
// decides how the text is shown. An empty sink hears nothing.
using ProblemSink = std::function<void(std::string problem)>;

}  // namespace tarkelo
