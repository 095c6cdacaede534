/*
 * Gives the benchmarks one monotonic clock and fractional milliseconds from its durations.
 */
#pragma once

#include <chrono>

namespace tarkelo::bench {

using Clock = std::chrono::steady_clock;

inline double Milliseconds(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

}  // namespace tarkelo::bench
