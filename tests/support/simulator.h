#pragma once

#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>
#include <cstddef>
#include <string>

namespace tarkelo::testing {

// tarkelo-sim on a pseudo-terminal linked at `linkPath`, with its command-line `options` and a
// trace file when `tracePath` is given. Start() runs it; it is stopped (SIGTERM) at the end.
class Simulator {
  public:
    explicit Simulator(std::string linkPath, QStringList options = {}, std::string tracePath = {});
    ~Simulator();
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    // Starts the simulator and waits until it has printed its link; says why when it did not.
    ::testing::AssertionResult Start();
    // Ends it with SIGTERM and waits; true when it ended cleanly.
    bool Stop();
    bool Running() const { return process_.state() != QProcess::NotRunning; }
    int ExitCode() const { return process_.exitCode(); }

    const std::string& LinkPath() const { return linkPath_; }
    // The name the settings file gives the port: "COM" and the link's path.
    std::string PortName() const { return "COM" + linkPath_; }
    // The trace so far ("" without one).
    std::string Trace() const;
    // True once the trace holds a line of `direction` (RX or TX) whose bytes contain `text`.
    bool TraceHas(const std::string& direction, const std::string& text) const;
    // How many bytes the trace says the simulator has heard.
    std::size_t HeardBytes() const;

  private:
    std::string linkPath_;
    QStringList options_;
    std::string tracePath_;
    QProcess process_;
};

}  // namespace tarkelo::testing
