#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <string>

namespace tarkelo::test {

// A tarkelo-sim run on a pseudo-terminal linked at `linkPath`; stopped (SIGTERM) at the end.
class SimProcess {
  public:
    SimProcess(std::string linkPath, QStringList options = {}, std::string tracePath = {});
    ~SimProcess();
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    // Starts the simulator and waits until it has printed its link. False when it did not.
    bool Start();
    // Ends it with SIGTERM and waits; true when it ended cleanly.
    bool Stop();
    bool Running() const { return process_.state() != QProcess::NotRunning; }
    int ExitCode() const { return process_.exitCode(); }

    const std::string& LinkPath() const { return linkPath_; }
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

// Runs the event loop until `done` holds or `timeoutMs` have passed; returns `done()`.
template <typename Predicate>
bool WaitFor(Predicate done, int timeoutMs = 5000);

// The number of '*' in `text`.
int CountFrames(const std::string& text);

}  // namespace tarkelo::test

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

template <typename Predicate>
bool tarkelo::test::WaitFor(Predicate done, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired()) {
            return done();
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}
