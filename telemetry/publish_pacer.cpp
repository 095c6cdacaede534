/*
 * Holds state messages back until they may go: Offer keeps the newest change waiting, DueAt
 * computes its time, and Take hands it out and records it.
 */
#include "telemetry/publish_pacer.h"

#include <limits>

namespace tarkelo {

void PublishPacer::Offer(std::string message) {
    if (message == sent_ && sentAtMs_) {
        waiting_.reset();  // back to what the broker holds: nothing to send
        return;
    }
    waiting_ = std::move(message);
}

std::optional<std::int64_t> PublishPacer::DueAt() const {
    if (!waiting_)
        return std::nullopt;
    // With a gap of 250, a send at 1000 makes the next due at 1250; the first is due at once.
    return sentAtMs_ ? *sentAtMs_ + gapMs_ : std::numeric_limits<std::int64_t>::min();
}

std::optional<std::string> PublishPacer::Take(std::int64_t nowMs) {
    const std::optional<std::int64_t> due = DueAt();
    if (!due || nowMs < *due)
        return std::nullopt;
    sent_ = std::move(*waiting_);
    waiting_.reset();
    sentAtMs_ = nowMs;
    return sent_;
}

void PublishPacer::SendAgain() {
    if (!waiting_ && sentAtMs_)
        waiting_ = sent_;
}

}  // namespace tarkelo
