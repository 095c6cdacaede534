#pragma once

#include <cstdio>
#include <vector>

#include "tools/dryrun/options.h"
#include "tools/dryrun/scenario.h"

namespace tarkelo::dryrun {

// Runs the job in real time against a serial port (the machine or a simulator), with the tick
// period of --interval and the port opened at set-up and then by the reconnect rule.
int RunOnPort(int argc, char** argv, const Options& options, std::vector<ScenarioAction> actions,
              std::FILE* out);

}  // namespace tarkelo::dryrun
