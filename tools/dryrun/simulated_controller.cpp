/*
 * Plays the motor controller inside the process: Write turns a status poll into a pending answer,
 * TakeAnswer hands it out, and Read drains what Receive stored. Nothing moves the answer between
 * the two by itself; the caller does, and so decides when it arrives.
 */
#include "tools/dryrun/simulated_controller.h"

#include <algorithm>

namespace tarkelo::dryrun {
namespace {

bool IsPoll(std::string_view frame) {
    return frame.size() == 4 && frame[0] == 'M' && frame[1] >= '0' && frame[1] <= '9' &&
           frame.substr(2) == "?*";
}

}  // namespace

void SimulatedController::Write(std::string_view bytes) {
    if (answers_ && IsPoll(bytes)) {
        const int motor = bytes[1] - '0';
        const std::string word =
            motor >= 1 && motor <= 3 ? words_[static_cast<std::size_t>(motor - 1)] : "OK";
        answer_ = std::string("M") + bytes[1] + "=" + word + "*";
    }
}

std::string SimulatedController::Read(int count) {
    // A negative count becomes 0 before the cast, which would otherwise make it a huge size and
    // drain everything.
    const std::size_t n = std::min(received_.size(), static_cast<std::size_t>(std::max(count, 0)));
    std::string chunk = received_.substr(0, n);
    received_.erase(0, n);
    return chunk;
}

std::string SimulatedController::TakeAnswer() {
    std::string answer;
    answer.swap(answer_);
    return answer;
}

}  // namespace tarkelo::dryrun
