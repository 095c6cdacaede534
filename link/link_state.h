#pragma once

#include <cstdint>
#include <string>

#include "link/motor_status.h"

namespace tarkelo {

// The state that the sequencer and the controller protocol share. The window owns it.
struct LinkState {
    std::string PendingCommand;   // written by the next tick with the port open; empty: poll
    MotorStateTable MotorStates;  // all TimeOut at start-up
    std::int32_t PollMotor = 1;   // motor polled last, 1..3
    std::string RxBuffer;         // reply being assembled
    std::int32_t ReplyMotor = 0;  // motor number of the frame being evaluated
};

}  // namespace tarkelo
