#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>
#include <thread>
#include <vector>

#include "raw_pty.h"

namespace tarkelo::bench {

// A controller on the master side of a pseudo-terminal, run on a thread of its own: it answers
// each poll "Mn?*" with "Mn=OK*" CR LF a fixed delay after the poll arrived, and between the
// answers floods the line with unsolicited "Mn=OK*" CR LF lines at a steady rate, or with random
// garbage as tarkelo-sim's --flood sends it (any byte but "*" and "M").
//
// Round trip: from the moment an answer is written to the moment the window's next poll arrives.
// With the answer 8 ms after a poll at the 10 ms tick, an idle window polls again about 2 ms after
// the answer; whatever keeps its event loop busy lengthens that.
class FloodController {
  public:
    struct Options {
        std::chrono::microseconds answerDelay{8000};
        double floodLinesPerSecond = 2000;
        // Garbage instead of lines when above zero; written every millisecond as far as the
        // line takes it.
        double garbageBytesPerSecond = 0;
    };

    explicit FloodController(Options options);
    ~FloodController();
    FloodController(const FloodController&) = delete;
    FloodController& operator=(const FloodController&) = delete;

    bool Ok() const { return pty_.Ok(); }
    const std::string& SlavePath() const { return pty_.DevicePath(); }

    void Start();
    void Stop();

    // Round trips are recorded into bucket `bucket` (0 or 1) from now on; -1 records none. The
    // first round trip after a switch is left out, as its poll may belong to the other bucket.
    void RecordInto(int bucket);

    // Valid after Stop.
    const std::vector<double>& RoundTripsMs(int bucket) const { return roundTrips_[bucket]; }
    std::size_t FloodLinesWritten() const { return floodWritten_; }
    std::size_t FloodLinesRefused() const { return floodRefused_; }
    std::size_t GarbageBytesWritten() const { return garbageWritten_; }

  private:
    void Run();

    Options options_;
    tarkelo::testing::RawPty pty_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<int> bucket_{-1};
    std::vector<double> roundTrips_[2];
    std::size_t floodWritten_ = 0;
    std::size_t floodRefused_ = 0;
    std::size_t garbageWritten_ = 0;
};

}  // namespace tarkelo::bench
