#pragma once

#include <gtest/gtest.h>

#include <QStringList>
#include <cstddef>
#include <string>

#include "tools/sim/sim_launcher.h"

namespace tarkelo::testing {

// tarkelo-sim on a pseudo-terminal linked at `linkPath`, with its command-line `options` and a
// trace file when `tracePath` is given. Start() runs it; it is stopped (SIGTERM) at the end. The
// launcher is the benchmarks' one; this adds the test's assertion and reads the trace.
class Simulator {
  public:
    explicit Simulator(std::string linkPath, QStringList options = {}, std::string tracePath = {});
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    // Starts the simulator and waits until it has printed its link; says why when it did not.
    ::testing::AssertionResult Start();
    // Ends it with SIGTERM and waits; true when it ended cleanly.
    bool Stop() { return process_.Stop(); }
    bool Running() const { return process_.Running(); }
    int ExitCode() const { return process_.ExitCode(); }

    const std::string& LinkPath() const { return process_.LinkPath(); }
    // The name the settings file gives the port: "COM" and the link's path.
    std::string PortName() const { return process_.PortName(); }
    // The trace so far ("" without one).
    std::string Trace() const;
    // True once the trace holds a line of `direction` (RX or TX) whose bytes contain `text`.
    bool TraceHas(const std::string& direction, const std::string& text) const;
    // How many bytes the trace says the simulator has heard.
    std::size_t HeardBytes() const;

  private:
    SimulatorProcess process_;
};

// The commands (not polls) in a simulator's trace from byte `from` on, in the order heard.
QStringList CommandsHeard(const std::string& trace, std::size_t from = 0);

}  // namespace tarkelo::testing
