#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "core/ordered_worker.h"
#include "record/production_record.h"
#include "record/record_database.h"
#include "run/problem_sink.h"
#include "run/run_events.h"
#include "run/run_journal.h"

namespace tarkelo {

class RecordStore;
class RunEngine;

// A run's plan: the count of cycles less the passes done before it began (none after "Start",
// those of the interrupted run for a continued one), none when the end is not known or the job has
// no loop end (an empty job included), never below zero.
std::optional<std::int64_t> PlannedPieces(const LoopSpan& loop, std::int32_t cycles,
                                          std::int64_t passesDone);

// Keeps the production record from the run's events: a row when a run starts (or an interrupted
// one is continued), a row per completed piece, the row's end and counters when it ends. The
// events arrive on the tick's thread and only queue the writes: a thread of the recorder's own
// opens the record and writes it, one transaction per piece (a piece's without a sync of its own,
// none of it in the tick). A record that cannot be opened or written never stops a run;
// each kind of failure is told to `problem` once (again after a write worked), from the recorder's
// thread. Writes wait, in order, in the recorder's memory while the record is locked by another
// process (retried with a growing pause), while the disk is full or the record cannot be opened
// (tried again with the next write, at most kMaxWaitingWrites of them); a record found damaged
// at opening is set aside under a dated name and a new one begun. Other failures drop that write.
// The pieces of a run are the sequencer's count (PassesDone) since the row began; its plan is
// PlannedPieces; a piece during which the status named a command "mozna nedosel" is written
// unsure (RunStatus::LastPieceUnsure). A continued run's row is linked to the interrupted one
// (RecordStore::LinkContinuation).
class RunRecorder final : public RunEvents {
  public:
    using Clock = std::function<std::int64_t()>;  // ms since the epoch
    // Opens the record at `path` on the recorder's thread (at once when the file is there, else at
    // the first run); runs still going there from an earlier process are marked "preruseno" first.
    // With `journal` (the window's run journal, whose events come before the recorder's), each
    // write waits until the journal's writes asked for before it are done: the record is never
    // ahead of the journal, and the journal never waits for the record (a locked record's retries
    // hold up the record alone).
    RunRecorder(std::string path, RunEngine& engine, ProblemSink problem = {},
                Clock clock = SystemClock, const RunJournal* journal = nullptr);
    ~RunRecorder() override;  // writes what is queued, then closes the record
    RunRecorder(const RunRecorder&) = delete;
    RunRecorder& operator=(const RunRecorder&) = delete;

    // The job file named in the record from the next "Start" on.
    void SetJobFile(std::string name) { jobFile_ = std::move(name); }
    // The order and its article the runs are made for from the next "Start" (or continuation)
    // on; empty for none. Each piece of such a run counts for the order in the piece's own
    // transaction; the order is "bezi" while the run goes and done or interrupted at its end.
    void SetOrder(std::string order, std::string article) {
        order_ = std::move(order);
        article_ = std::move(article);
    }
    // The window closes: a run under way ends "zavreno" (or "spojeni" when held for a lost link).
    void WindowClosed();
    // Waits until every write queued so far is done (tests, the report of a closing window).
    void Flush();

    static std::int64_t SystemClock();

    // Writes kept while the record cannot take them: about 100,000 pieces is weeks of a machine's
    // work and a few MB of memory.
    static constexpr std::size_t kMaxWaitingWrites = 100'000;

    void RunStarted(const LoopSpan& loop, std::int32_t cycles) override;
    void PassCompleted() override;
    void RunFinished() override { EndRun(RunEnding::Finished); }
    void PausePressed(bool paused) override;
    void StopPressed() override;
    void RunHeld(HoldReason reason) override;
    void PortClosed(bool deviceGone) override;

  private:
    // A write on the worker; what kind of failure it met (None: done, or nothing to do).
    using Task = std::function<StoreTrouble(RecordStore&)>;
    void BeginRun(std::optional<std::int64_t> planned);
    void EndRun(RunEnding ending);
    void StandStill();  // a pause or a hold begins
    void GoOn();        // it ends
    void QueueUpdate();
    void Queue(Task task);
    void OpenAtStart();
    // The worker's: opens the record once it is not open (setting a damaged one aside).
    StoreTrouble OpenStore();
    // The worker's: does the waiting writes in order, as far as the record takes them.
    void Drain();
    void Failed(StoreTrouble kind, const std::string& error);

    std::string path_;
    RunEngine& engine_;
    ProblemSink problem_;
    Clock clock_;
    const RunJournal* journal_;  // outlives the recorder; none without a journal to follow
    std::string jobFile_;
    std::string order_;
    std::string article_;

    // The run under way, as the tick's thread knows it; its id is the worker's.
    std::optional<RunRow> run_;
    std::int64_t passesBefore_ = 0;  // the sequencer's count when the row began
    std::optional<std::int64_t> standingSinceMs_;
    bool heldForLink_ = false;  // the device went away during the run and it was not let go on

    // The worker's: the row id of the run its tasks write to, none when its start failed.
    std::optional<std::int64_t> rowId_;
    // The worker's: the record, made, opened and closed on its thread (a database connection
    // belongs to the thread that made it), and whether it is open.
    std::unique_ptr<RecordStore> store_;
    bool open_ = false;
    // The worker's: writes not yet done, oldest first.
    std::deque<Task> waiting_;
    // The worker's: the kinds of failure `problem_` was told of since the last write that worked,
    // and whether it was told of writes dropped beyond kMaxWaitingWrites.
    std::set<StoreTrouble> told_;
    bool toldFull_ = false;
    // Last, so that it is the first to go: what it still writes uses the members above.
    OrderedWorker worker_;
};

}  // namespace tarkelo
