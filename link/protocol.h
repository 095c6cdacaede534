#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

#include "link/byte_channel.h"
#include "link/link_state.h"
#include "link/traffic_log.h"

namespace tarkelo {

// The text protocol spoken with the motor controller: the two send steps of the tick and the
// reply parser of the receive event. Works on any ByteChannel.
class ControllerProtocol {
  public:
    // RxBuffer never grows past this many bytes. A frame longer than that could only evaluate to
    // TimeOut (its word is longer than "ERROR"), and keeping its first bytes gives that same
    // result, so the cap changes no outcome.
    static constexpr std::size_t kRxBufferCap = 1024;

    ControllerProtocol(LinkState& state, ByteChannel& port, TrafficLog& log)
        : state_(state), port_(port), log_(log) {}

    // Writes PendingCommand, logs it, sets all motors N/A, empties RxBuffer and PendingCommand.
    // A failed write throws and leaves the later steps undone.
    void SendCommand();
    // Advances PollMotor, writes "M<n>?*", logs it, sets that motor TimeOut.
    void SendPoll();
    // The receive event: reads `count` bytes, logs the chunk, feeds it to the reply assembler.
    void BytesArrived(int count);
    // Feeds one received chunk to the reply assembler.
    void AssembleReply(std::string_view chunk);

    // Called for each complete reply frame that set a motor's state; may be empty.
    std::function<void()> OnReply;

  private:
    void EvaluateFrame(std::string_view frame);

    LinkState& state_;
    ByteChannel& port_;
    TrafficLog& log_;
};

}  // namespace tarkelo
