#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/file_content.h"
#include "core/result.h"
#include "core/work_queue.h"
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
// The file a running window keeps is two slots of one size, each such a text with the number of
// its write ("Zapis") and NUL bytes after it; it is rewritten in place, one slot at a time, the
// older one each time. ParseJournal reads either form: of the slots, the whole one written last
// counts, so a write that a power cut tore leaves the one before it.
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
// and at every run-control press it writes the position at the first line of the piece under way
// and the piece counter, and again when the operator resets the counter. The first write of a
// journal lays the file out anew (replaced atomically, flushed with its folder); every later one
// overwrites the older slot in place with one data sync: no temporary file, rename or folder
// sync per piece. The writes are done in order on `queue` (the window's disk worker); without one
// at once. The production record waits for them (WaitForWrites), so a piece is in the journal
// before its row is in the record. A write that fails holds a run that is going
// (HoldReason::JournalFailed) at the run's next event and `problem` hears why (from the queue's
// thread); both once, and again only after a write that worked, so "Pauza" goes on without a
// journal.
class RunJournal final : public RunEvents {
  public:
    RunJournal(std::string path, RunEngine& engine, ProblemSink problem = {},
               WorkQueue* queue = nullptr);
    ~RunJournal() override;
    RunJournal(const RunJournal&) = delete;
    RunJournal& operator=(const RunJournal&) = delete;

    // The job file named in the record from the next "Start" on.
    void SetJobFile(std::string name) { jobFile_ = std::move(name); }
    // The window closes (`end` Closed) or the operator declined a continuation (Stopped):
    // written now, on the disk before it returns. A close keeps the position of a run under way,
    // so that the journal says where it was interrupted.
    void Record(RunEnding end);
    const std::string& Path() const { return path_; }
    // Whether the last record is of a run under way, with its position.
    bool RunGoing() const { return record_.end == RunEnding::Going && record_.position; }
    // Whether this journal wrote its file since it was made, of the writes done so far.
    bool Written() const { return written_.load(); }
    // Returns once every write asked for so far is done.
    void Flush();
    // The writes asked for so far (the tick's thread), and a wait, from any thread but the
    // queue's, until the first `count` of them are done, whether they worked or not.
    std::uint64_t WritesAsked() const { return asked_; }
    void WaitForWrites(std::uint64_t count) const;

    void RunStarted(const LoopSpan& loop, std::int32_t cycles) override;
    void PassCompleted() override;
    void RunFinished() override;
    void PausePressed(bool) override { Write(); }
    void RestartPressed() override;
    void StopPressed() override;
    void DalPressed() override { Write(); }
    void RunHeld(HoldReason) override { Write(); }
    // Where a failed write's hold is taken on the tick's thread.
    void LineAdvanced() override { TakeHold(); }
    void CommandWritten(std::string_view) override { TakeHold(); }
    void ReplyReceived(int, MotorStatus) override { TakeHold(); }

  private:
    // The run's end as Record has it, written in the run's order (not waited for).
    void Keep(RunEnding end);
    void TakePosition();
    void Write();
    void TakeHold();
    // The queue's: writes `record` into the file and tells how it went.
    Result<void, FileError> WriteFile(const JournalRecord& record);
    void Done(const Result<void, FileError>& written);

    std::string path_;
    RunEngine& engine_;
    std::string jobFile_;
    ProblemSink problem_;
    WorkQueue* queue_;
    JournalRecord record_;
    // The queue's: the file's layout as this journal made it (a slot's bytes, none before its
    // first write or after a failed one), the slot the next write overwrites and the writes so far.
    std::size_t slotBytes_ = 0;
    std::size_t nextSlot_ = 0;
    std::uint64_t writes_ = 0;
    bool failing_ = false;  // the queue's: the last write failed, and `problem_` was told
    std::atomic<bool> holdAsked_{false};  // a write failed: the tick's thread holds the run
    std::atomic<bool> written_{false};
    std::uint64_t asked_ = 0;  // the tick's thread's
    mutable std::mutex doneMutex_;
    mutable std::condition_variable doneChanged_;
    std::uint64_t done_ = 0;  // the writes done so far, under doneMutex_
};

}  // namespace tarkelo
