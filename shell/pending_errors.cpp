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
    if (waiting_.size() > kBoxesOfTheirOwn) {
        shown_.swap(waiting_);
    } else if (!waiting_.empty()) {
        shown_.push_back(std::move(waiting_.front()));
        waiting_.erase(waiting_.begin());
    }
    return shown_;
}

bool PendingErrors::Known(const std::string& message) const {
    const auto in = [&](const std::vector<std::string>& messages) {
        return std::find(messages.begin(), messages.end(), message) != messages.end();
    };
    return in(shown_) || in(waiting_);
}

}  // namespace tarkelo
