// Child processes of a benchmark (probes, the program itself, the poll baseline) watched under a
// deadline.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "clock.h"

namespace tarkelo::bench {

// The running executable's path, for a benchmark that runs a part of itself as a child ("" when
// /proc cannot tell).
std::string SelfPath();

// A child process started with posix_spawn, its standard output read through a pipe when asked
// for. The destructor kills and reaps a child that is still running.
class ChildProcess {
  public:
    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();

    // arguments[0] is the program's path. False when it could not be started.
    bool Spawn(const std::vector<std::string>& arguments, bool captureOutput);
    // The moment just before the spawn.
    Clock::time_point Started() const { return started_; }
    pid_t Pid() const { return pid_; }
    // True while it has not ended (it is not reaped here, so Wait still gets its status).
    bool Running() const;
    // The next line of its output without the line break; nothing when the output ends or the
    // deadline passes first.
    std::optional<std::string> ReadLine(Clock::time_point deadline);
    // Sends SIGTERM.
    void Terminate();
    // Waits for the end until the deadline, then kills it; its exit status, or -1 when it was
    // killed or ended by a signal.
    int Wait(Clock::time_point deadline);

  private:
    pid_t pid_ = -1;
    int output_ = -1;
    std::string buffered_;
    Clock::time_point started_;
};

}  // namespace tarkelo::bench
