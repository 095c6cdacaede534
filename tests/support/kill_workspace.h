#pragma once

#include <functional>
#include <string>
#include <vector>

#include "killed_runs.h"
#include "scoped_environment.h"
#include "temp_dir.h"

namespace tarkelo::testing {

// Where a kill test's saves run as "nobody": a folder in memory where there is a tmpfs (a kill
// tears a file there as it does on a disk, the order of the writes being what is tried, while the
// fsyncs, ~40 ms a save on this machine's disk, cost nothing), a copy of the probe program there
// that nobody may run, and nobody's private state folder for the redo records, named by
// XDG_STATE_HOME while the workspace lives.
class KillWorkspace {
  public:
    explicit KillWorkspace(const std::string& probeProgram);
    const TempDir& Base() const { return base_; }
    const std::string& Probe() const { return probe_; }

  private:
    TempDir base_;
    std::string probe_;
    std::string state_;
    ScopedEnvironment stateHome_;
};

// KillAtRandomMoments with the next start before each `check`: the routine main() calls first
// (RecoverInterruptedWrites), run as `user`.
KilledRunsTally KillAndRecover(const std::vector<std::string>& command, RunAs user, int tries,
                               const std::function<void()>& prepare,
                               const std::function<std::string()>& check);

}  // namespace tarkelo::testing
