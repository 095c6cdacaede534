#pragma once

#include <functional>
#include <optional>
#include <string>

#include "run/run_events.h"

namespace tarkelo {

class RunEngine;

// The order the form runs: loaded by "Nacist zakazku" (or at start-up for a continued run of
// one), named in the status line and the caption, handed to the recorder at "Start". It stays
// loaded for the one run made for it: that run's end (its last line, "STOP") unloads it, and what
// is left of the order is loaded again by the operator. When the article asks for it and the
// order has no good piece yet, the run is held after its first piece (HoldReason::FirstPiece)
// until the operator has measured it and goes on with "Pauza".
class OrderRun final : public RunEvents {
  public:
    struct Loaded {
        std::string number;
        std::string article;
        bool checkFirstPiece = false;
    };

    explicit OrderRun(RunEngine& engine) : engine_(engine) {}

    void Load(Loaded order);
    const std::optional<Loaded>& Current() const { return current_; }
    // The number of the loaded order, empty for none.
    std::string Number() const { return current_ ? current_->number : std::string(); }
    // Another job was loaded by hand: the next run is made for no order.
    void Unload();

    // Told when the loaded order changes (loaded, unloaded); `finished` names the order whose run
    // just ran to its last line, empty otherwise.
    std::function<void(const std::string& finished)> OnChanged;

    void RunStarted(const LoopSpan& loop, std::int32_t cycles) override;
    void PassCompleted() override;
    void RunFinished() override { Ended(true); }
    void StopPressed() override { Ended(false); }

  private:
    void Ended(bool finished);

    RunEngine& engine_;
    std::optional<Loaded> current_;
    bool going_ = false;          // a run made for the order is under way
    bool firstPieceDue_ = false;  // its first piece is still to be held for the check
};

}  // namespace tarkelo
