#include "run/sequencer.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "job/job_check.h"
#include "job/job_facts.h"
#include "job/job_program.h"
#include "job/numbers.h"
#include "run/run_journal.h"

namespace tarkelo {
namespace {

// 32-bit arithmetic that wraps around like the machine registers, without signed overflow.
std::int32_t WrappingAdd(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

std::string LoopCaption(std::int32_t count) {
    return "LOOP " + std::to_string(count);
}

// The parameter fields as a position recorded them, for the substitution its line had.
class RecordedFields final : public ParameterFields {
  public:
    explicit RecordedFields(const std::array<std::string, kFields.size()>& texts) : texts_(texts) {}
    std::string FieldText(Field field) const override {
        return texts_[static_cast<std::size_t>(field)];
    }
    void SetFieldText(Field field, std::string_view text) override {
        texts_[static_cast<std::size_t>(field)] = std::string(text);
    }

  private:
    std::array<std::string, kFields.size()> texts_;
};

}  // namespace

void Sequencer::Tick() {
    struct Ticking {
        bool& flag;
        explicit Ticking(bool& f) : flag(f) { flag = true; }
        ~Ticking() { flag = false; }
        Ticking(const Ticking&) = delete;
        Ticking& operator=(const Ticking&) = delete;
    } ticking(ticking_);

    // The running list is shown exactly while "Start" is disabled.
    controls_.SetRunningListVisible(!controls_.StartEnabled());

    // The labels show the states as they were when the tick began.
    for (int motor = 1; motor <= 3; ++motor) {
        controls_.SetStatusLabel(motor, MotorStatusName(link_.MotorStates[motor]));
    }

    // Replies, presses and edits that are waiting take effect before the decision below.
    controls_.ProcessWaitingEvents();

    if (state_.MotorsReady && !state_.Paused && state_.Held == HoldReason::None &&
        controls_.Selection() != -1 && link_.PendingCommand.empty()) {
        AdvanceLine();
    }

    // Readiness describes the states before this tick's transmission; it is not recomputed
    // after the send, so a line taken now is followed by another on the next tick.
    state_.MotorsReady = link_.MotorStates.AllOK();

    if (!port_.Connected()) {
        return;
    }
    if (!link_.PendingCommand.empty() && state_.Held == HoldReason::None) {
        const std::string command = link_.PendingCommand;  // SendCommand empties it
        protocol_.SendCommand();
        events_.Notify(&RunEvents::CommandWritten, command);
    } else {
        protocol_.SendPoll();
    }
}

void Sequencer::AdvanceLine() {
    bool wentBack = TakeNextLine();
    // A note is passed over in the same advance: it costs the run neither a frame nor a tick.
    // A loop end that goes back to a note (line 0) ends the advance, so that a loop of notes
    // with no end still goes one pass a tick and "STOP" is heard.
    while (notesSkipped_ && !wentBack && controls_.Selection() != -1 &&
           IsNoteLine(controls_.RunningLine(controls_.Selection()))) {
        link_.PendingCommand.clear();
        wentBack = TakeNextLine();
    }
}

bool Sequencer::TakeNextLine() {
    const int count = controls_.RunningCount();
    const int current = controls_.Selection();
    events_.Notify(&RunEvents::LineAdvanced);

    if (current == count - 1) {
        // The last line has already been taken: the run has finished.
        controls_.SetStartEnabled(true);
        controls_.SetPauseEnabled(false);
        controls_.SetSelection(-1);
        events_.Notify(&RunEvents::RunFinished);
        return false;
    }

    const int next = current + 1;
    controls_.SetSelection(next);
    link_.PendingCommand = controls_.RunningLine(next);

    if (IsLoopStart(link_.PendingCommand)) {
        state_.LoopStart = next;
        RewriteLine(next, LoopCaption(state_.LoopCount));
        link_.PendingCommand.clear();
    }

    const bool loopEnd = IsLoopEnd(link_.PendingCommand);
    if (loopEnd) {
        // d is a + b afresh at every loop end; it does not grow with the passes.
        values_.ValueD = WrappingAdd(values_.ValueA, values_.ValueB);
        controls_.SetFieldText(Field::Editd, std::to_string(values_.ValueD));
        state_.LoopCount = WrappingAdd(state_.LoopCount, -1);
        if (state_.LoopCount != 0) {
            // The next advance takes the first line after the loop start, not the start itself.
            controls_.SetSelection(state_.LoopStart);
            RewriteLine(state_.LoopStart, LoopCaption(state_.LoopCount));
        }
        link_.PendingCommand.clear();
        // Only the run's own loop end completes a piece: an inner loop's ENDL takes the register
        // down as well, but makes no piece.
        if (next == state_.PieceLoopEnd) {
            ++state_.PassesDone;
            events_.Notify(&RunEvents::PassCompleted);
        }
    }

    link_.PendingCommand = SubstituteParameters(link_.PendingCommand, controls_, values_);
    return loopEnd;
}

void Sequencer::Start() {
    state_.LoopStart = 0;
    state_.LoopCount = ReadInteger(controls_.FieldText(Field::Edit2), 1);

    LineList lines = controls_.EditorLines();
    const LoopSpan loop = FindLoop(lines);
    state_.JobFingerprint = JobFingerprint(lines);
    state_.JobLines = static_cast<std::int64_t>(lines.Size());
    state_.RewrittenLines.clear();
    state_.Cycles = state_.LoopCount;
    state_.PassesDone = 0;
    state_.PieceLoopEnd = loop.end;
    controls_.FillRunningList(std::move(lines));
    const bool hasLines = controls_.RunningCount() > 0;
    controls_.SetSelection(hasLines ? 0 : -1);

    RecomputeParameters(controls_, values_, format_);

    controls_.SetStartEnabled(false);
    controls_.SetPauseEnabled(true);

    // The first line goes out as typed: no substitution, no loop test.
    if (hasLines) {
        link_.PendingCommand = controls_.RunningLine(0);
        // A note there is not sent either; the first advance goes on from it.
        if (notesSkipped_ && IsNoteLine(link_.PendingCommand))
            link_.PendingCommand.clear();
    }
    state_.Held = HoldReason::None;
    events_.Notify(&RunEvents::RunStarted, loop, state_.LoopCount);
    HoldWhileClosed();
}

void Sequencer::TogglePause() {
    if (state_.Held != HoldReason::None) {
        // "Pauza" goes on from a hold, paused or not. It needs the port: until the port is open
        // again the run stays held, and the warnings that made it stop stay on the status line.
        if (!port_.Connected())
            return;
        TakeChosenLine();
        state_.Held = HoldReason::None;
        state_.Paused = true;  // toggled to going on below
    }
    state_.Paused = !state_.Paused;
    controls_.SetStartEnabled(state_.Paused);
    events_.Notify(&RunEvents::PausePressed, state_.Paused);
    HoldWhileClosed();
}

void Sequencer::Restart() {
    link_.PendingCommand = kRestartCommand;
    controls_.SetSelection(controls_.RunningCount() > 0 ? 0 : -1);
    controls_.SetStartEnabled(true);
    state_.Held = HoldReason::None;
    events_.Notify(&RunEvents::RestartPressed);
    HoldWhileClosed();
}

void Sequencer::Stop() {
    // "STOP" ends a hold: its command goes out as soon as the port is open.
    state_.Held = HoldReason::None;
    link_.PendingCommand = kStopCommand;
    controls_.SetStartEnabled(true);
    controls_.SetPauseEnabled(false);
    controls_.SetSelection(-1);
    events_.Notify(&RunEvents::StopPressed);
    // With the port open it goes out now rather than at the next tick, up to a second away at
    // the slowest period. Inside the tick its own send step, a moment later, writes it. A failed
    // write leaves it waiting for the next tick, as one of the tick's own does.
    if (port_.Connected() && !ticking_) {
        protocol_.SendCommand();
        events_.Notify(&RunEvents::CommandWritten, std::string(kStopCommand));
    }
}

void Sequencer::ForceStep() {
    state_.MotorsReady = true;
    events_.Notify(&RunEvents::DalPressed);
}

void Sequencer::RewriteLine(int index, const std::string& text) {
    controls_.SetRunningLine(index, text);
    state_.RewrittenLines[index] = text;
}

RunPosition Sequencer::Position() const {
    RunPosition position;
    position.jobFingerprint = state_.JobFingerprint;
    position.jobLines = state_.JobLines;
    position.rewrittenLines = state_.RewrittenLines;
    position.selection = controls_.Selection();
    position.pending = link_.PendingCommand;
    position.loopStart = state_.LoopStart;
    position.loopCount = state_.LoopCount;
    position.values = values_;
    for (const FieldInfo& info : kFields)
        position.fieldTexts[static_cast<std::size_t>(info.field)] = controls_.FieldText(info.field);
    position.cycles = state_.Cycles;
    position.passesDone = state_.PassesDone;
    return position;
}

Result<void> Sequencer::CheckContinuation(const RunPosition& position, const LineList& lines) {
    if (static_cast<std::int64_t>(lines.Size()) != position.jobLines ||
        JobFingerprint(lines) != position.jobFingerprint) {
        return Failure{"text ulohy se od preruseni zmenil"};
    }
    const auto count = static_cast<int>(lines.Size());
    const auto line = [&lines](int index) { return lines.At(static_cast<std::size_t>(index)); };
    const std::string_view mismatch = "zaznam o behu neodpovida uloze";
    bool fits = position.selection >= -1 && position.selection < count;
    for (const auto& entry : position.rewrittenLines)
        fits = fits && entry.first >= 0 && entry.first < count;
    if (!fits)
        return Failure{mismatch};

    // The register's loop start: line 0 from "Start", else a LOOP line the run came to.
    const auto loopStartLine = [&](int index) {
        return index == 0 || (index > 0 && index < count && IsLoopStart(line(index)));
    };
    if (!loopStartLine(position.loopStart)) {
        return Failure{std::string(mismatch) + ": " +
                       JournalEntry(kLoopStartKey, std::to_string(position.loopStart)) +
                       " neni zacatek smycky"};
    }
    // The run rewrites only the line its loop start stands at, and only to its loop count.
    for (const auto& [index, text] : position.rewrittenLines) {
        const std::string_view caption = text;
        const std::string_view prefix = "LOOP ";
        const std::string_view digits =
            caption.starts_with(prefix) ? caption.substr(prefix.size()) : std::string_view();
        // Read in any form a field takes, but only the caption's own spelling is one.
        const std::optional<std::int32_t> count32 = ReadInteger(digits);
        if (!loopStartLine(index) || !count32 || LoopCaption(*count32) != text) {
            return Failure{
                std::string(mismatch) + ": " +
                JournalEntry(std::string(kRewrittenPrefix) + std::to_string(index), text) +
                " neni radek ulohy"};
        }
    }

    // The command waiting is the selected line as "Start" sends it (as typed) or as an advance
    // does (its parameters substituted from the position's fields), the command of "Restart" at
    // the first line, or none.
    const std::string& pending = position.pending;
    bool known = pending.empty() ||
                 (pending == kRestartCommand && position.selection == (count > 0 ? 0 : -1));
    if (!known && position.selection >= 0) {
        const std::string_view selected = line(position.selection);
        RecordedFields fields(position.fieldTexts);
        known = pending == selected ||
                pending == SubstituteParameters(selected, fields, position.values);
    }
    if (!known) {
        return Failure{std::string(mismatch) + ": " + JournalEntry(kPendingKey, pending) +
                       " neni prikaz ulohy na radku " + std::to_string(position.selection + 1)};
    }
    return {};
}

Result<void> Sequencer::Continue(const RunPosition& position) {
    LineList lines = controls_.EditorLines();
    if (Result<void> checked = CheckContinuation(position, lines); !checked)
        return checked;

    const LoopSpan loop = FindLoop(lines);
    controls_.FillRunningList(std::move(lines));
    for (const auto& [index, text] : position.rewrittenLines) controls_.SetRunningLine(index, text);
    controls_.SetSelection(position.selection);
    for (const FieldInfo& info : kFields)
        controls_.SetFieldText(info.field,
                               position.fieldTexts[static_cast<std::size_t>(info.field)]);

    state_.JobFingerprint = position.jobFingerprint;
    state_.JobLines = position.jobLines;
    state_.RewrittenLines = position.rewrittenLines;
    state_.Cycles = position.cycles;
    state_.PassesDone = position.passesDone;
    state_.PieceLoopEnd = loop.end;
    state_.LoopStart = position.loopStart;
    state_.LoopCount = position.loopCount;
    state_.MotorsReady = false;
    state_.Paused = false;
    values_ = position.values;
    link_.PendingCommand = position.pending;

    controls_.SetStartEnabled(false);
    controls_.SetPauseEnabled(true);
    events_.Notify(&RunEvents::RunStarted, loop, position.cycles);
    Hold(HoldReason::Continuation);
    return {};
}

void Sequencer::PortLost() {
    HoldIfGoing(HoldReason::LinkLost);
}

void Sequencer::HoldIfGoing(HoldReason reason) {
    if (RunGoing())
        Hold(reason);
}

void Sequencer::LineChosen() {
    if (state_.Held != HoldReason::None && controls_.Selection() >= 0)
        state_.LineChosen = true;
}

namespace {

// A line the advance takes as a loop's start or end rather than sending it.
bool LoopLine(std::string_view line) {
    return IsLoopStart(line) || IsLoopEnd(line);
}

}  // namespace

std::string Sequencer::ChosenCommand() const {
    const int chosen = controls_.Selection();
    if (state_.Held == HoldReason::None || !state_.LineChosen || chosen < 0)
        return {};
    const std::string line = controls_.RunningLine(chosen);
    // The first line goes out as "Start" sends it: as typed.
    if (chosen == 0)
        return line;
    if (LoopLine(line))
        return {};
    return SubstituteParameters(line, controls_, values_);
}

void Sequencer::TakeChosenLine() {
    const int chosen = controls_.Selection();
    if (!state_.LineChosen || chosen < 0)
        return;
    if (chosen > 0 && LoopLine(controls_.RunningLine(chosen))) {
        // A loop line has no command of its own: the next advance takes it from the line before,
        // setting the loop register as it does.
        controls_.SetSelection(chosen - 1);
        link_.PendingCommand.clear();
        state_.MotorsReady = true;
    } else {
        // The chosen line counts as not yet sent, whatever was waiting before.
        link_.PendingCommand = ChosenCommand();
    }
    state_.LineChosen = false;
}

bool Sequencer::RunGoing() const {
    // A selected line is advanced from whatever "Pauza" shows (after "STOP" and "Restart" it is
    // disabled and the run still goes on); a command waiting other than "STOP" moves the machine.
    return controls_.Selection() != -1 ||
           (!link_.PendingCommand.empty() && link_.PendingCommand != kStopCommand);
}

void Sequencer::HoldWhileClosed() {
    if (!port_.Connected() && RunGoing())
        Hold(HoldReason::PortClosed);
}

void Sequencer::Hold(HoldReason reason) {
    // The run stands where it is, its pending line kept: no advance and no command until the
    // operator goes on. The buttons and the running list stay as they are. A choice of line counts
    // from the moment the run stands, not from a later reason to hold it.
    if (state_.Held == HoldReason::None)
        state_.LineChosen = false;
    state_.Held = reason;
    controls_.SetPauseEnabled(true);  // the way on, also after "STOP" and "Restart"
    events_.Notify(&RunEvents::RunHeld, reason);
}

}  // namespace tarkelo
