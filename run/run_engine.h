#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "job/number_format.h"
#include "job/parameters.h"
#include "link/byte_channel.h"
#include "link/link_state.h"
#include "link/protocol.h"
#include "link/traffic_log.h"
#include "run/piece_counter.h"
#include "run/run_events.h"
#include "run/run_status.h"
#include "run/run_view.h"
#include "run/sequencer.h"
#include "run/sequencer_controls.h"

namespace tarkelo {

// One run of the machine, wired once: the link state, the sequencer's flags, the parameter values,
// the controller protocol over `port`, the sequencer and the status line's model. The window and
// tarkelo-dryrun each hold one, so the frames the dry run prints are the ones the window sends.
// It takes the ticks, the operator's presses and the received bytes, and tells its listeners (the
// status first) what happened as it happens.
class RunEngine {
  public:
    RunEngine(SequencerControls& controls, ByteChannel& port, TrafficLog& log, NumberFormat format,
              RunStatus::Clock clock);
    RunEngine(const RunEngine&) = delete;
    RunEngine& operator=(const RunEngine&) = delete;

    // The periodic tick: the owner's timer fires it every TickInterval() ms.
    void Tick();

    // The operator's run buttons.
    void Start();        // "Start"
    void TogglePause();  // "Pauza"
    void Restart();      // "Restart"
    void Stop();         // "STOP"
    void ForceStep();    // "Dal"
    // Whether note lines are passed over without being sent (Sequencer::SetNotesSkipped).
    void SetNotesSkipped(bool skipped) { sequencer_.SetNotesSkipped(skipped); }
    bool NotesSkipped() const { return sequencer_.NotesSkipped(); }

    // The tick period. The engine keeps it; the owner's timer follows through
    // SequencerControls::SetTickInterval. A track bar position also sets the caption beside it.
    void SetTickPosition(int position);
    void SetTickInterval(int milliseconds);
    int TickInterval() const { return tickIntervalMs_; }

    // The link. BytesArrived is the receive event (`count` bytes waiting on the port);
    // AssembleReply takes bytes that were read elsewhere.
    void BytesArrived(int count);
    void AssembleReply(std::string_view chunk);
    void PortOpened();
    void PortClosed(bool deviceGone);
    // Start-up: every motor TimeOut, the next poll for motor 1, no reply half assembled.
    void ResetLink();

    // Where the run stands, and a run put back where an earlier one was interrupted (held until
    // "Pauza"); see Sequencer::Continue.
    RunPosition Position() const { return sequencer_.Position(); }
    Result<void> Continue(const RunPosition& position);
    // A watcher asks for the run to be held (see Sequencer::HoldIfGoing).
    void HoldIfGoing(HoldReason reason) { sequencer_.HoldIfGoing(reason); }
    // The operator picked a line of the running list (see Sequencer::LineChosen).
    void LineChosen() { sequencer_.LineChosen(); }

    // The editor now holds another job (loaded from a file): the status stops describing the last
    // run unless it is still going.
    void JobReplaced();

    // Reads the parameter fields and rewrites the derived ones, as at start-up.
    void RecomputeParameters();

    // Someone else who hears of the run's events after the status; not owned, outlives the engine.
    void AddListener(RunEvents& listener) { events_.Add(listener); }

    // The run now, `portOpen` as the owner sees its port; and the status line's fields made from
    // it (StatusFieldsOf).
    RunView View(bool portOpen) const;
    std::vector<StatusField> StatusFields(bool portOpen) const;

    const LinkState& Link() const { return link_; }
    const SequencerState& State() const { return state_; }
    const ParameterValues& Values() const { return values_; }
    RunStatus& Status() { return status_; }
    const RunStatus& Status() const { return status_; }
    const NumberFormat& Format() const { return format_; }
    // The operator's piece counter, which the status counts pieces into.
    PieceCounter& Pieces() { return pieces_; }
    const PieceCounter& Pieces() const { return pieces_; }

  private:
    SequencerControls& controls_;
    NumberFormat format_;
    LinkState link_;
    SequencerState state_;
    ParameterValues values_;
    PieceCounter pieces_;
    RunStatus status_;
    RunListeners events_;  // the status first
    ControllerProtocol protocol_;
    Sequencer sequencer_;
    int tickIntervalMs_ = tick_period::kDefaultMs;
};

}  // namespace tarkelo
