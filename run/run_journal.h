#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"
#include "run/problem_sink.h"
#include "run/run_ending.h"
#include "run/run_events.h"
#include "run/run_position.h"

namespace tarkelo {

class RunEngine;

// The run journal's content: the piece counter and, while a run has one, its position at the
// first line of the piece under way.
struct JournalRecord {
    // Going (neither finished nor stopped nor closed: interrupted if found at start-up),
    // Finished, Stopped (also a continuation the operator declined) or Closed (with the position
    // when the window closed during a run: interrupted too); never another.
    RunEnding end = RunEnding::Closed;
    std::int64_t pieces = 0;  // the "Kusu" counter
    std::string jobFile;      // the job file's name when "Start" was pressed, for the operator
    std::optional<RunPosition> position;
    bool operator==(const JournalRecord&) const = default;
};

// The journal as text: a first line naming the format, one key=value a line (bytes outside
// printable ASCII and '%' as %XX), and a last line with the fingerprint of all before it, so that
// a damaged file is told from a whole one.
std::string FormatJournal(const JournalRecord& record);
// Refused, with the reason, for a file that is not a whole journal of this format or holds a
// number outside what its key can be (a counter at its maximum, a line beyond the job's lines):
// a number is never wrapped into range. Whether the position fits the job is the sequencer's
// check (Sequencer::CheckContinuation).
Result<JournalRecord> ParseJournal(std::string_view text);
// One entry as the journal's line has it ("Prikaz=M1=100*", bytes escaped), for a refusal.
std::string JournalEntry(std::string_view key, std::string_view value);

// The journal file beside the settings file in use.
std::string JournalPathFor(const std::string& settingsPath);

// Keeps the journal file up to date from the run's events: at "Start", at every completed piece
// and at every run-control press it replaces the file (atomically, flushed to disk with its
// folder) with the position at the first line of the piece under way and the piece counter, and
// again when the operator resets the counter. A write that fails holds a run that is going
// (HoldReason::JournalFailed) and `problem` hears why; both once, and again only after a write
// that worked, so "Pauza" goes on without a journal.
class RunJournal final : public RunEvents {
  public:
    RunJournal(std::string path, RunEngine& engine, ProblemSink problem = {});
    ~RunJournal() override;
    RunJournal(const RunJournal&) = delete;
    RunJournal& operator=(const RunJournal&) = delete;

    // The job file named in the record from the next "Start" on.
    void SetJobFile(std::string name) { jobFile_ = std::move(name); }
    // The window closes (`end` Closed) or the operator declined a continuation (Stopped):
    // written now. A close keeps the position of a run under way, so that the journal says
    // where it was interrupted.
    void Record(RunEnding end);
    const std::string& Path() const { return path_; }
    // Whether the last record is of a run under way, with its position.
    bool RunGoing() const { return record_.end == RunEnding::Going && record_.position; }
    // Whether this journal wrote its file since it was made.
    bool Written() const { return written_; }

    void RunStarted(const LoopSpan& loop, std::int32_t cycles) override;
    void PassCompleted() override;
    void RunFinished() override;
    void PausePressed(bool) override { Write(); }
    void RestartPressed() override;
    void StopPressed() override;
    void DalPressed() override { Write(); }
    void RunHeld(HoldReason) override { Write(); }

  private:
    void TakePosition();
    void Write();

    std::string path_;
    RunEngine& engine_;
    std::string jobFile_;
    ProblemSink problem_;
    JournalRecord record_;
    bool failing_ = false;  // the last write failed, and `problem_` was told
    bool written_ = false;
};

}  // namespace tarkelo
