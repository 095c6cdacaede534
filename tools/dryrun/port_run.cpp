#include "tools/dryrun/port_run.h"

#include <iostream>

namespace tarkelo::dryrun {

int RunOnPort(int, char**, const Options&, std::vector<ScenarioAction>, std::FILE*) {
    std::cerr << "tarkelo-dryrun: --port is not available in this build\n";
    return 2;
}

}  // namespace tarkelo::dryrun
