#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace tarkelo {

// Code of one motor's state.
using MotorStatus = std::int32_t;
inline constexpr MotorStatus kTimeOut = 0;
inline constexpr MotorStatus kOK = 1;
inline constexpr MotorStatus kBusy = 2;
inline constexpr MotorStatus kError = 3;
inline constexpr MotorStatus kNA = 4;

inline constexpr std::array<std::string_view, 5> StatusNames{"TimeOut", "OK", "Busy", "Error",
                                                            "N/A"};

// The three motors' states, indexed by motor number 1, 2 and 3.
class MotorStateTable {
public:
    MotorStatus& operator[](int motor) { return states_[static_cast<std::size_t>(motor - 1)]; }
    MotorStatus operator[](int motor) const {
        return states_[static_cast<std::size_t>(motor - 1)];
    }
    void SetAll(MotorStatus status) { states_.fill(status); }
    bool AllOK() const { return states_[0] == kOK && states_[1] == kOK && states_[2] == kOK; }

private:
    std::array<MotorStatus, 3> states_{kTimeOut, kTimeOut, kTimeOut};
};

}  // namespace tarkelo
