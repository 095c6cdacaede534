#pragma once

#include <functional>

namespace tarkelo::testing {

// Runs the event loop until `condition` holds or `timeoutMs` have passed; returns whether it
// holds. With a condition that never holds, it is a wait that lets events run.
bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 5000);

}  // namespace tarkelo::testing
