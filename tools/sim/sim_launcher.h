// Starts tarkelo-sim as a child process, for the tests and the benchmarks alike: one way to wait
// for its link and one way to end it.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <string>

#include "link/port_settings.h"

namespace tarkelo {

// tarkelo-sim on a pseudo-terminal linked at `linkPath`, with its command-line `options` and a
// trace file when `tracePath` is given; `program` is the simulator to run (the one built with
// this tree when empty). Start() runs it; it is stopped (SIGTERM) at the end at the latest.
class SimulatorProcess {
  public:
    explicit SimulatorProcess(std::string linkPath, QStringList options = {},
                              std::string tracePath = {}, QString program = {});
    ~SimulatorProcess();
    SimulatorProcess(const SimulatorProcess&) = delete;
    SimulatorProcess& operator=(const SimulatorProcess&) = delete;

    // Starts the simulator and waits until it has printed its link (5 s for each step at most).
    // Returns "" once the link is there, otherwise why it is not.
    std::string Start();
    // Ends it with SIGTERM and waits (SIGKILL after 5 s); true when it ended cleanly, and when it
    // was not running.
    bool Stop();
    bool Running() const { return process_.state() != QProcess::NotRunning; }
    int ExitCode() const { return process_.exitCode(); }
    qint64 ProcessId() const { return process_.processId(); }

    const std::string& LinkPath() const { return linkPath_; }
    // The name the settings file gives the port: "COM" and the link's path.
    std::string PortName() const { return std::string(kPortNamePrefix) + linkPath_; }
    const std::string& TracePath() const { return tracePath_; }

  private:
    std::string linkPath_;
    QStringList options_;
    std::string tracePath_;
    QString program_;
    QProcess process_;
};

}  // namespace tarkelo
