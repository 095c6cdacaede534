#pragma once

#include <cstdio>

#include "tools/dryrun/options.h"
#include "tools/dryrun/scenario.h"

namespace tarkelo::dryrun {

// Runs the job in virtual time against the simulated controller. Returns the exit status:
// 0 finished, 3 stopped by the tick limit, 2 when the job file cannot be read.
int RunVirtual(const Options& options, std::vector<ScenarioAction> actions, std::FILE* out);

}  // namespace tarkelo::dryrun
