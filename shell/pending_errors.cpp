/*
 * Decides which error texts share the box on screen and which wait. Raise either puts a text on
 * screen or queues it, and Closed brings up the next batch. A non-empty shown_ is what marks the
 * box as up, so Closed must follow every box or later texts only queue.
 */
#include "shell/pending_errors.h"

#include <algorithm>
#include <utility>

namespace tarkelo {

bool PendingErrors::Raise(std::string message) {
    if (!BoxUp()) {
        shown_.push_back(std::move(message));
        return true;
    }
    if (!Known(message))
        waiting_.push_back(std::move(message));
    return false;
}

std::vector<std::string> PendingErrors::Closed() {
    shown_.clear();
    settled_.clear();
    // With three waiting, the oldest goes out and two stay; with four, all four share the next
    // box.
    if (waiting_.size() > kBoxesOfTheirOwn) {
        shown_.swap(waiting_);
    } else if (!waiting_.empty()) {
        shown_.push_back(std::move(waiting_.front()));
        waiting_.erase(waiting_.begin());
    }
    return shown_;
}

namespace {
bool In(const std::vector<std::string>& messages, const std::string& message) {
    return std::find(messages.begin(), messages.end(), message) != messages.end();
}
}  // namespace

bool PendingErrors::Settle(const std::function<bool(const std::string&)>& which) {
    bool any = false;
    for (const std::string& message : shown_) {
        if (!which(message))
            continue;
        any = true;
        if (!Settled(message))
            settled_.push_back(message);
    }
    return any;
}

bool PendingErrors::Settled(const std::string& message) const {
    return In(settled_, message);
}

bool PendingErrors::Known(const std::string& message) const {
    // Once settled, a text on screen can queue again, but only once, as the waiting copy then
    // makes it known.
    return (In(shown_, message) && !Settled(message)) || In(waiting_, message);
}

}  // namespace tarkelo
