#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace tarkelo {

// One motor's state as the last reply (or the lack of one) left it.
enum class MotorStatus : std::int32_t { TimeOut, OK, Busy, Error, NA };

// The state's name as the window's labels and the dry run show it: "TimeOut", "OK", "Busy",
// "Error", "N/A".
std::string_view MotorStatusName(MotorStatus status);

// The three motors' states, indexed by motor number 1, 2 and 3.
class MotorStateTable {
  public:
    MotorStatus& operator[](int motor) { return states_[static_cast<std::size_t>(motor - 1)]; }
    MotorStatus operator[](int motor) const { return states_[static_cast<std::size_t>(motor - 1)]; }
    void SetAll(MotorStatus status) { states_.fill(status); }
    bool AllOK() const {
        return states_[0] == MotorStatus::OK && states_[1] == MotorStatus::OK &&
               states_[2] == MotorStatus::OK;
    }

  private:
    std::array<MotorStatus, 3> states_{MotorStatus::TimeOut, MotorStatus::TimeOut,
                                       MotorStatus::TimeOut};
};

}  // namespace tarkelo
