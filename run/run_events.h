#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "job/job_program.h"
#include "link/motor_status.h"

namespace tarkelo {

// Why a run is held: it stands at its pending line, and nothing but status polls goes out, until
// the operator goes on with "Pauza" (or stops it). After an interruption of the link the machine
// never starts again by itself.
enum class HoldReason {
    None,
    LinkLost,      // the port went away while the run was going
    PortClosed,    // "Start" or "Pauza" pressed to go on while the port was closed
    Continuation,  // a run interrupted by a crash or a power cut, restored at start-up
    // The run journal could not be written: the run would go on with nothing to continue from
    // after a crash, so the operator decides. Once let go, it is not held again for the journal
    // until a write of it worked.
    JournalFailed,
    // The first piece of an order whose article asks for it is made: the operator measures it
    // before the rest of the order is cut to a length or a stripping that may be wrong.
    FirstPiece,
};

// What the run engine tells whoever watches a run: the sequencer's steps, the operator's presses
// and the link. Notifications only: none changes the run. Each does nothing unless a watcher
// overrides it, so a watcher names only the events it hears.
class RunEvents {
  public:
    virtual ~RunEvents() = default;
    // "Start": `loop` is where the running list's loop lies (see FindLoop); `cycles` is the
    // count read from Edit2.
    virtual void RunStarted(const LoopSpan& /*loop*/, std::int32_t /*cycles*/) {}
    // Every AdvanceLine, the one that finds the run finished included.
    virtual void LineAdvanced() {}
    // An ENDL was taken: one pass of the loop is complete.
    virtual void PassCompleted() {}
    // The last line had been taken: "Start" enabled, no line selected.
    virtual void RunFinished() {}
    // A press of "Pauza" (`paused` as it is now), "Restart", "STOP" or "Dal".
    virtual void PausePressed(bool /*paused*/) {}
    virtual void RestartPressed() {}
    virtual void StopPressed() {}
    virtual void DalPressed() {}
    // The run was held (see HoldReason); "Pauza" releases it, "Start", "Restart" and "STOP" end
    // the hold as they act.
    virtual void RunHeld(HoldReason /*reason*/) {}
    // The tick handed `command` to the port and the write returned.
    virtual void CommandWritten(std::string_view /*command*/) {}

    // The link. `deviceGone`: the device went away (an adapter pulled out, a fatal error) rather
    // than the program closing the port.
    virtual void PortOpened() {}
    virtual void PortClosed(bool /*deviceGone*/) {}
    // A complete reply frame arrived and set `motor`'s state to `status`.
    virtual void ReplyReceived(int /*motor*/, MotorStatus /*status*/) {}
};

// The watchers of one run, each told of every event in the order they were added.
class RunListeners {
  public:
    // Not owned; outlives whoever notifies.
    void Add(RunEvents& listener) { listeners_.push_back(&listener); }

    // Calls `event` with `args` on every watcher: Notify(&RunEvents::PassCompleted).
    template <class... Params, class... Args>
    void Notify(void (RunEvents::*event)(Params...), const Args&... args) const {
        for (RunEvents* listener : listeners_) (listener->*event)(args...);
    }

  private:
    std::vector<RunEvents*> listeners_;
};

}  // namespace tarkelo
