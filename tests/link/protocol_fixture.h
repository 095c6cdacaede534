#pragma once

#include <array>

#include "link/link_state.h"
#include "link/protocol.h"
#include "memory_channel.h"
#include "recording_log.h"

namespace tarkelo::testing {

using States = std::array<MotorStatus, 3>;

inline States StatesOf(const LinkState& state) {
    return {state.MotorStates[1], state.MotorStates[2], state.MotorStates[3]};
}

// The protocol wired to an in-memory channel and a recording log, in the start-up state.
struct ProtocolRig {
    LinkState state;
    MemoryChannel port;
    RecordingLog log{state};
    ControllerProtocol protocol{state, port, log};

    void SetStates(const States& states) {
        for (int motor = 1; motor <= 3; ++motor) {
            state.MotorStates[motor] = states[static_cast<std::size_t>(motor - 1)];
        }
    }
};

}  // namespace tarkelo::testing
