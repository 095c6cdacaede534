#pragma once

#include <cstdint>
#include <string_view>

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
};

// What the run engine tells whoever watches a run: the sequencer's steps, the operator's presses
// and the link. Notifications only: none changes the run.
class RunEvents {
  public:
    virtual ~RunEvents() = default;
    // "Start": `loop` is where the running list's loop lies (see FindLoop); `cycles` is the
    // count read from Edit2.
    virtual void RunStarted(const LoopSpan& loop, std::int32_t cycles) = 0;
    // Every AdvanceLine, the one that finds the run finished included.
    virtual void LineAdvanced() = 0;
    // An ENDL was taken: one pass of the loop is complete.
    virtual void PassCompleted() = 0;
    // The last line had been taken: "Start" enabled, no line selected.
    virtual void RunFinished() = 0;
    // A press of "Pauza" (`paused` as it is now), "Restart", "STOP" or "Dal".
    virtual void PausePressed(bool paused) = 0;
    virtual void RestartPressed() = 0;
    virtual void StopPressed() = 0;
    virtual void DalPressed() = 0;
    // The run was held (see HoldReason); "Pauza" releases it, "Start", "Restart" and "STOP" end
    // the hold as they act.
    virtual void RunHeld(HoldReason reason) = 0;
    // The tick handed `command` to the port and the write returned.
    virtual void CommandWritten(std::string_view command) = 0;

    // The link. `deviceGone`: the device went away (an adapter pulled out, a fatal error) rather
    // than the program closing the port.
    virtual void PortOpened() = 0;
    virtual void PortClosed(bool deviceGone) = 0;
    // A complete reply frame arrived and set `motor`'s state to `status`.
    virtual void ReplyReceived(int motor, MotorStatus status) = 0;
};

}  // namespace tarkelo
