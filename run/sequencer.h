#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "core/result.h"
#include "job/line_list.h"
#include "job/number_format.h"
#include "job/parameters.h"
#include "link/byte_channel.h"
#include "link/link_state.h"
#include "link/protocol.h"
#include "run/run_events.h"
#include "run/run_position.h"
#include "run/sequencer_controls.h"

namespace tarkelo {

// The sequencer's own flags and loop register; the run engine owns them.
struct SequencerState {
    bool MotorsReady = false;
    bool Paused = false;
    std::int32_t LoopStart = 0;
    std::int32_t LoopCount = 0;
    // A held run keeps its pending line; the tick polls instead of sending it.
    HoldReason Held = HoldReason::None;
    // The operator picked a line of the running list during the hold: "Pauza" goes on from that
    // line itself, sending its command first.
    bool LineChosen = false;

    // What a continuation needs besides the above, from the last "Start" on.
    std::string JobFingerprint;
    std::int64_t JobLines = 0;
    std::map<int, std::string> RewrittenLines;
    std::int32_t Cycles = 0;
    // Passes of the run's loop completed (see FindLoop): the pieces of this run.
    std::int64_t PassesDone = 0;
    // The running list's line whose ENDL completes a piece; -1 when the job has no loop end.
    int PieceLoopEnd = -1;
};

// The command "STOP" sends.
inline constexpr std::string_view kStopCommand = "M123=STOP*";
// The command "Restart" sends.
inline constexpr std::string_view kRestartCommand = "M123=0*";

// Steps through the running job program on the periodic tick and carries out the run controls.
// The tick takes the next line only when all three motors report OK, or after "Dal". The run
// engine builds the one sequencer of a run; `events` hears of every step and press.
class Sequencer {
  public:
    Sequencer(SequencerControls& controls, SequencerState& state, ParameterValues& values,
              LinkState& link, const ByteChannel& port, ControllerProtocol& protocol,
              const NumberFormat& format, const RunListeners& events)
        : controls_(controls),
          state_(state),
          values_(values),
          link_(link),
          port_(port),
          protocol_(protocol),
          format_(format),
          events_(events) {}

    void Tick();
    void AdvanceLine();

    void Start();        // "Start"
    void TogglePause();  // "Pauza"
    void Restart();      // "Restart"
    void Stop();         // "STOP"
    void ForceStep();    // "Dal"
    // Notes (job/job_check.h) are passed over without being sent; off by default.
    void SetNotesSkipped(bool skipped) { notesSkipped_ = skipped; }
    bool NotesSkipped() const { return notesSkipped_; }
    // The port went away: a run that was going is held.
    void PortLost();
    // A watcher of the run cannot do its part (the journal cannot be written): a run that is going
    // is held for `reason`; one that stands, or has only "STOP" to send, is left as it is.
    void HoldIfGoing(HoldReason reason);
    // The operator picked a line of the running list (the one selected now, the same as before
    // included). Taken only while the run is held: a line that may not have arrived can be chosen
    // again and is then sent again.
    void LineChosen();
    // What "Pauza" sends first when the operator chose a line during the hold; empty otherwise,
    // and for a loop line, which is taken as an advance takes it.
    std::string ChosenCommand() const;

    // Where the run stands now (see RunPosition), for the run journal.
    RunPosition Position() const;
    // Puts back a run interrupted at `position`, held until "Pauza". The editor must hold the job
    // the position was taken from; when it does not, or the position is not one a run of it can
    // stand at, nothing changes and the reason is returned.
    Result<void> Continue(const RunPosition& position);
    // Whether `position` can be continued on `lines` (the editor's): the job's own lines, the run
    // having rewritten only its loop start lines (to "LOOP n") and waiting with a command the job
    // could send at the position's line. What a continuation sends is then only what the job and
    // the position make of it, whatever else a journal holds. Refused with the reason.
    static Result<void> CheckContinuation(const RunPosition& position, const LineList& lines);

  private:
    // Whether the run would move the machine once the port is open: a line is selected (advancing,
    // paused, after "Restart") or a command other than "STOP" waits.
    bool RunGoing() const;
    void RewriteLine(int index, const std::string& text);
    void Hold(HoldReason reason);
    // The hold ends by "Pauza": a chosen line becomes the one the run goes on from.
    void TakeChosenLine();
    // After an operator's press: a run that would go on while the port is closed is held.
    void HoldWhileClosed();
    // One step of AdvanceLine: takes the line after the selection; true when that was a loop end.
    bool TakeNextLine();

    SequencerControls& controls_;
    SequencerState& state_;
    ParameterValues& values_;
    LinkState& link_;
    const ByteChannel& port_;
    ControllerProtocol& protocol_;
    const NumberFormat& format_;
    const RunListeners& events_;
    bool notesSkipped_ = false;
    // The tick is running: a press inside it (at its step 3) leaves the writing to its send step.
    bool ticking_ = false;
};

}  // namespace tarkelo
