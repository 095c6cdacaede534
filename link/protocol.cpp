#include "link/protocol.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

namespace tarkelo {

namespace {

constexpr char kFrameEnd = '*';
constexpr char kCarriageReturn = '\r';
constexpr char kLineFeed = '\n';

constexpr std::uint64_t kEveryByte = 0x0101010101010101u;
constexpr std::uint64_t kTopBits = 0x8080808080808080u;

// Marks the zero bytes of `word` in their top bit. A byte above a zero byte may be marked as well,
// but the lowest mark is always exact, which is all the search needs.
constexpr std::uint64_t ZeroBytes(std::uint64_t word) {
    return (word - kEveryByte) & ~word & kTopBits;
}

bool IsMarker(char c) {
    return c == kFrameEnd || c == kCarriageReturn || c == kLineFeed;
}

// The first '*', CR or LF in [at, end), or `end`. Eight bytes at a time where the byte order lets
// the lowest mark stand for the first byte.
const char* NextMarker(const char* at, const char* end) {
    if constexpr (std::endian::native == std::endian::little) {
        while (end - at >= 8) {
            std::uint64_t word;
            std::memcpy(&word, at, sizeof word);
            const std::uint64_t marks = ZeroBytes(word ^ (kEveryByte * kFrameEnd)) |
                                        ZeroBytes(word ^ (kEveryByte * kCarriageReturn)) |
                                        ZeroBytes(word ^ (kEveryByte * kLineFeed));
            if (marks != 0) {
                return at + std::countr_zero(marks) / 8;
            }
            at += 8;
        }
    }
    while (at != end && !IsMarker(*at)) {
        ++at;
    }
    return at;
}

// Reads a motor digit the way the controller writes it: one decimal digit, 0 for anything else.
std::int32_t MotorDigit(char c) {
    return c >= '0' && c <= '9' ? c - '0' : 0;
}

// Evaluates one reply frame (without its '*') into `state`; true when it set a motor's state.
bool Evaluate(std::string_view frame, LinkState& state) {
    // The shortest reply that can carry a word is "M1=OK": five characters.
    if (frame.size() <= 4 || frame[0] != 'M') {
        return false;
    }
    state.ReplyMotor = MotorDigit(frame[1]);
    if (state.ReplyMotor < 1 || state.ReplyMotor > 3) {
        return false;
    }
    // The third character is not examined; the word is everything after it, compared whole.
    const std::string_view word = frame.substr(3);
    MotorStatus status = MotorStatus::TimeOut;
    if (word == "OK") {
        status = MotorStatus::OK;
    } else if (word == "BUSY") {
        status = MotorStatus::Busy;
    } else if (word == "ERROR") {
        status = MotorStatus::Error;
    }
    state.MotorStates[state.ReplyMotor] = status;
    return true;
}

}  // namespace

void ControllerProtocol::SendCommand() {
    // A failed write throws here: the command stays pending and is written again by the next
    // tick with the port open; nothing is logged and no state changes.
    port_.Write(state_.PendingCommand);
    log_.LogCommand(state_.PendingCommand);
    state_.MotorStates.SetAll(MotorStatus::NA);
    state_.RxBuffer.clear();
    state_.PendingCommand.clear();
}

void ControllerProtocol::SendPoll() {
    // PollMotor is always 1, 2 or 3; anything else restarts the round at motor 1 rather than
    // polling (and indexing) a motor that does not exist.
    const std::int32_t last = state_.PollMotor;
    state_.PollMotor = last >= 1 && last < 3 ? last + 1 : 1;
    const std::string poll{'M', static_cast<char>('0' + state_.PollMotor), '?', kFrameEnd};
    // The motor has advanced already when a failed write throws; the poll is neither logged nor
    // does its motor fall to TimeOut.
    port_.Write(poll);
    log_.LogPoll(poll);
    state_.MotorStates[state_.PollMotor] = MotorStatus::TimeOut;
}

void ControllerProtocol::BytesArrived(int count) {
    // A failed read throws before anything is logged or assembled. The exception is left to the
    // port layer, which knows whether to show it and when to receive again.
    const std::string chunk = port_.Read(count);
    log_.LogReceived(chunk);
    AssembleReply(chunk);
}

void ControllerProtocol::AssembleReply(std::string_view chunk) {
    // Appends the runs between marker bytes ('*', CR, LF) in one go; the search only moves
    // forward, so the work is linear in the chunk's length however the bytes are mixed.
    std::string& buffer = state_.RxBuffer;
    const char* at = chunk.data();
    const char* const end = at + chunk.size();
    while (at != end) {
        const char* const stop = NextMarker(at, end);
        if (stop != end && *stop == kFrameEnd && buffer.empty()) {
            // A whole frame without line breaks inside this chunk: evaluated where it lies, with
            // the same outcome as after copying it into the buffer.
            EvaluateFrame({at, static_cast<std::size_t>(stop - at)});
            at = stop + 1;
            continue;
        }
        // Bytes past the cap are dropped; see kRxBufferCap for why no frame's outcome changes.
        const std::size_t room = kRxBufferCap - std::min(buffer.size(), kRxBufferCap);
        buffer.append(at, std::min(static_cast<std::size_t>(stop - at), room));
        if (stop == end) {
            return;
        }
        if (*stop == kFrameEnd) {
            EvaluateFrame(buffer);
            buffer.clear();
        }
        at = stop + 1;
    }
}

void ControllerProtocol::EvaluateFrame(std::string_view frame) {
    if (Evaluate(frame, state_) && OnReply)
        OnReply();
}

}  // namespace tarkelo
