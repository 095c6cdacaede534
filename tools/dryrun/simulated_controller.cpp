/*
 * Plays the motor controller's side of the line: Write recognises a status poll and prepares its
 * answer, TakeAnswer hands that over, and the caller passes it to Receive for Read to return.
 * Without SetLine a single pending answer waits in answer_; with it, answers wait in onTheLine_
 * until virtual time reaches their readyUs.
 */
#include "tools/dryrun/simulated_controller.h"

#include <algorithm>
#include <utility>

#include "run/tick_period.h"

namespace tarkelo::dryrun {
namespace {

// Exactly four bytes must match, so a poll joined to other bytes in one Write gets no answer.
bool IsPoll(std::string_view frame) {
    return frame.size() == 4 && frame[0] == 'M' && frame[1] >= '0' && frame[1] <= '9' &&
           frame.substr(2) == "?*";
}

}  // namespace

void SimulatedController::SetLine(int bitsPerSecond, std::function<long long()> nowMs) {
    bitsPerSecond_ = bitsPerSecond;
    nowMs_ = std::move(nowMs);
}

void SimulatedController::SetOpen(bool open) {
    open_ = open;
    if (!open)
        onTheLine_.clear();
}

long long SimulatedController::BytesUs(std::size_t count) const {
    const long long bits = static_cast<long long>(count) * tick_period::kBitsPerByte * 1000000;
    return (bits + bitsPerSecond_ - 1) / bitsPerSecond_;
}

void SimulatedController::Write(std::string_view bytes) {
    long long arrivedUs = 0;
    if (bitsPerSecond_ > 0) {
        // Sending starts now or when the previous frame is through, whichever is later: written at
        // 3 ms on a line busy until 5000 us, it starts at 5000.
        toControllerFreeUs_ =
            std::max(nowMs_() * 1000, toControllerFreeUs_) + BytesUs(bytes.size());
        arrivedUs = toControllerFreeUs_;
    }
    if (answers_ && IsPoll(bytes)) {
        const int motor = bytes[1] - '0';
        // M2 takes words_[1]; digits outside 1 to 3 have no entry and get OK.
        const std::string word =
            motor >= 1 && motor <= 3 ? words_[static_cast<std::size_t>(motor - 1)] : "OK";
        answer_ = std::string("M") + bytes[1] + "=" + word + "*";
        if (bitsPerSecond_ > 0) {
            // A poll that is through while the controller still sends an answer goes unheard,
            // as on the real line: answers never queue up behind each other.
            std::string answer = std::exchange(answer_, {});
            if (arrivedUs >= fromControllerFreeUs_) {
                fromControllerFreeUs_ = arrivedUs + BytesUs(answer.size());
                onTheLine_.push_back({fromControllerFreeUs_, std::move(answer)});
            }
        }
    }
}

std::string SimulatedController::Read(int count) {
    const std::size_t n = std::min(received_.size(), static_cast<std::size_t>(std::max(count, 0)));
    std::string chunk = received_.substr(0, n);
    received_.erase(0, n);
    return chunk;
}

std::string SimulatedController::TakeAnswer() {
    std::string answer;
    if (bitsPerSecond_ > 0) {
        const long long nowUs = nowMs_() * 1000;
        // Write appends in rising readyUs order, so the first answer not yet due ends the loop.
        while (!onTheLine_.empty() && onTheLine_.front().readyUs <= nowUs) {
            answer += onTheLine_.front().bytes;
            onTheLine_.pop_front();
        }
        return answer;
    }
    answer.swap(answer_);
    return answer;
}

}  // namespace tarkelo::dryrun
