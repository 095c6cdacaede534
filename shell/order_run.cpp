#include "shell/order_run.h"

#include <utility>

#include "run/run_engine.h"

namespace tarkelo {

void OrderRun::Load(Loaded order) {
    firstPieceDue_ = order.checkFirstPiece;
    current_ = std::move(order);
    going_ = false;
    if (OnChanged)
        OnChanged({});
}

void OrderRun::Unload() {
    if (!current_)
        return;
    current_.reset();
    going_ = false;
    firstPieceDue_ = false;
    if (OnChanged)
        OnChanged({});
}

void OrderRun::RunStarted(const LoopSpan&, std::int32_t) {
    // "Start" during a pause begins the order's run again: its first piece is still the one held
    // when none was made before.
    going_ = current_.has_value();
}

void OrderRun::PassCompleted() {
    if (going_ && std::exchange(firstPieceDue_, false))
        engine_.HoldIfGoing(HoldReason::FirstPiece);
}

void OrderRun::Ended(bool finished) {
    // "STOP" pressed with no run of the order under way leaves a loaded order loaded.
    if (!going_)
        return;
    going_ = false;
    const std::string number = current_->number;
    current_.reset();
    firstPieceDue_ = false;
    if (OnChanged)
        OnChanged(finished ? number : std::string());
}

}  // namespace tarkelo
