#pragma once

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "tools/sim/sim_options.h"

namespace tarkelo::sim {

// The simulated controller: splits what it hears into frames and decides the replies.
class ControllerModel {
  public:
    explicit ControllerModel(const SimOptions& options);

    // Feeds received bytes; returns the replies due, in order (empty when silent). Each reply is
    // complete: garbage in front of it, if asked for, then "Mn=WORD*" and CR LF.
    std::vector<std::string> Hear(std::string_view bytes);

    // A garbage run of `count` bytes that never contains "*" or "M", then "*": a NUL and a byte
    // above 127 first (when there is room for them), random bytes after them.
    std::string Garbage(std::int64_t count);

  private:
    std::string ReplyToPoll(int motor);
    void TakeCommand();

    const SimOptions& options_;
    std::string frame_;
    std::array<int, 4> busyLeft_{};  // indexed by motor number 1..3
    bool floodSent_ = false;
    std::mt19937 random_;
};

}  // namespace tarkelo::sim
