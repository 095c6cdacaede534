#pragma once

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

// C++ division truncates toward zero: 305 ms and 309 ms are both position 30.
constexpr int Position(int milliseconds) {
    return milliseconds / kStepMs;
}
constexpr int ClampPosition(int position) {
    return position < kMinPosition   ? kMinPosition
           : position > kMaxPosition ? kMaxPosition
                                     : position;
}

}  // namespace tick_period
}  // namespace tarkelo
