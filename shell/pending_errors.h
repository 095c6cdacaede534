#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace tarkelo {

// Which error messages the error box shows and when: one box at a time, and the messages raised
// while it is up wait for the boxes that follow it, in the order raised. A message that is on
// screen or already waiting is not kept again: a tick that fails every 300 ms while the operator
// reads the box would otherwise leave a box for every tick.
class PendingErrors {
  public:
    // While up to this many messages wait, each gets a box of its own; more share one box.
    static constexpr std::size_t kBoxesOfTheirOwn = 3;

    // A message raised now. True when no box is up: it is to be shown at once, and is the one
    // on screen from now on. Otherwise it waits (unless it repeats one shown or waiting): false.
    bool Raise(std::string message);
    // The box on screen was closed. The messages of the next box, which are on screen from now
    // on: the oldest one while few wait, all of them once more than kBoxesOfTheirOwn wait. None
    // when nothing waits, and then no box is up.
    std::vector<std::string> Closed();

    // The messages `which` picks among those on screen are settled (the port they name is open
    // again): a new raise of the same text waits for a box of its own. True when any was picked.
    bool Settle(const std::function<bool(const std::string&)>& which);
    bool Settled(const std::string& message) const;
    const std::vector<std::string>& OnScreen() const { return shown_; }

    bool BoxUp() const { return !shown_.empty(); }
    std::size_t Waiting() const { return waiting_.size(); }

  private:
    bool Known(const std::string& message) const;

    std::vector<std::string> shown_;
    std::vector<std::string> waiting_;
    std::vector<std::string> settled_;  // of those on screen
};

}  // namespace tarkelo
