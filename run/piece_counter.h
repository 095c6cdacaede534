#pragma once

#include <cstdint>
#include <functional>
#include <utility>

namespace tarkelo {

// The operator's piece counter ("Kusu"), across runs: read from Setup.ini or the run journal at
// start-up, counted up by the status model as pieces are made, reset from the counter's menu, and
// written back to both files from here. One object, so a reset or a continuation sets it once.
class PieceCounter {
  public:
    std::int64_t Get() const { return pieces_; }
    // A counter read back from a file: nothing is written for it.
    void Set(std::int64_t pieces) { pieces_ = pieces; }
    // The operator reset it: whoever keeps it on disk writes it now.
    void Reset() {
        pieces_ = 0;
        if (OnReset)
            OnReset();
    }
    // One more piece made.
    void Count() { ++pieces_; }

    // Bound by the run journal, which writes the counter with the run's position.
    std::function<void()> OnReset;

  private:
    std::int64_t pieces_ = 0;
};

}  // namespace tarkelo
