#pragma once

#include <functional>

namespace tarkelo {

// Where work is done in the order it is posted. The run's logic posts its disk writes through
// this without knowing the thread behind it: core/ordered_worker.h is the window's, and a caller
// without one does the work at once.
class WorkQueue {
  public:
    virtual ~WorkQueue() = default;
    // Queues `work` after everything posted before it; returns at once.
    virtual void Post(std::function<void()> work) = 0;
    // Returns once everything posted so far has run.
    virtual void Wait() = 0;
};

}  // namespace tarkelo
