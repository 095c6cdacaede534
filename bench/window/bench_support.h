// What the window benchmarks share: times and their summaries, the window's options for a bench
// window, and child processes of the bench (probes, the program itself) watched under a deadline.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "shell/main_window.h"

namespace tarkelo::bench {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration d);

struct Summary {
    double median, min, max;
};
// `values` must not be empty.
Summary Summarise(std::vector<double> values);

// A window that keeps its settings in `settings` and writes real numbers with a decimal comma.
FormOptions BenchFormOptions(const std::string& settings);

// The running executable's path ("" when /proc cannot tell).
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
