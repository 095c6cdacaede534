#pragma once

#include <string>

namespace tarkelo {

// The tick period as the track bar sets it: positions 1..100, 10 ms a step, 300 ms (position 30)
// until the operator or the settings file says otherwise. The settings file keeps the period in
// ms and reads it back as a position (rounded down), so a hand-written 305 is position 30.
namespace tick_period {

inline constexpr int kMinPosition = 1;
inline constexpr int kMaxPosition = 100;
inline constexpr int kStepMs = 10;
inline constexpr int kDefaultPosition = 30;

constexpr int Milliseconds(int position) {
    return position * kStepMs;
}
inline constexpr int kDefaultMs = Milliseconds(kDefaultPosition);

// The caption beside the track bar: the period it sets ("300 ms"), from start-up on.
inline std::string Caption(int milliseconds) {
    return std::to_string(milliseconds) + " ms";
}

// C++ division truncates toward zero: 305 ms and 309 ms are both position 30.
constexpr int Position(int milliseconds) {
    return milliseconds / kStepMs;
}
constexpr int ClampPosition(int position) {
    return position < kMinPosition   ? kMinPosition
           : position > kMaxPosition ? kMaxPosition
                                     : position;
}

// The serial line's own limit. Each tick writes one frame and the next tick's step 3 reads the
// answer, so a poll ("M1?*", 4 bytes) and its reply ("M1=OK*\r\n", 8 bytes) must both cross the
// line within one tick; a shorter tick sets every polled motor TimeOut before its reply is in,
// and the three are never OK together. A byte is 10 bits on the line (start, 8 data, stop).
inline constexpr int kPollBytes = 4;
inline constexpr int kReplyBytes = 8;
inline constexpr int kBitsPerByte = 10;

// The shortest tick period, in whole steps, at which the motors can answer at `bitsPerSecond`;
// 0 when the rate is unknown (0 or less). Above the slider's range at the slowest rates.
constexpr int ShortestMs(int bitsPerSecond) {
    if (bitsPerSecond <= 0)
        return 0;
    const long long bitsMs = static_cast<long long>(kPollBytes + kReplyBytes) * kBitsPerByte * 1000;
    const long long perStep = static_cast<long long>(bitsPerSecond) * kStepMs;
    return static_cast<int>((bitsMs + perStep - 1) / perStep) * kStepMs;
}

}  // namespace tick_period
}  // namespace tarkelo
