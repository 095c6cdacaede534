#include "record/run_recorder.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <iterator>
#include <system_error>
#include <thread>
#include <utility>

#include "core/file_io.h"
#include "job/job_program.h"
#include "record/record_store.h"
#include "run/run_engine.h"
#include "settings/settings_path.h"

namespace tarkelo {

std::int64_t RunRecorder::SystemClock() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

RunRecorder::RunRecorder(std::string path, RunEngine& engine, ProblemSink problem, Clock clock,
                         const RunJournal* journal)
    : path_(std::move(path)),
      engine_(engine),
      problem_(std::move(problem)),
      clock_(std::move(clock)),
      journal_(journal),
      worker_(QStringLiteral("tarkelo-record")) {
    worker_.Post([this] { OpenAtStart(); });  // Flush waits for it
}

RunRecorder::~RunRecorder() {
    // After everything queued, a last try at what still waits; the worker then ends once it has
    // done it all.
    worker_.Post([this] {
        Drain();
        store_.reset();
    });
}

namespace {

// A record set aside is named after the moment, local time:
// Vyroba.sqlite.poskozeny-20240131-142501.
std::string SetAsideName(const std::string& path, std::int64_t nowMs) {
    const std::time_t seconds = static_cast<std::time_t>(nowMs / 1000);
    std::tm local{};
    localtime_r(&seconds, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    return path + ".poskozeny-" + stamp;
}

// Moves the record and its write-ahead files aside together: a new record must not take up the
// log of the damaged one. An empty text when done, else why not.
std::string MoveAside(const std::string& path, const std::string& aside) {
    for (const char* suffix : {"", "-wal", "-shm"}) {
        const std::string from = path + suffix;
        int errorNumber = 0;
        if (!RenameFile(from, aside + suffix, errorNumber) && errorNumber != ENOENT)
            return from + ": " + std::generic_category().message(errorNumber);
    }
    return {};
}

}  // namespace

StoreTrouble RunRecorder::OpenStore() {
    if (open_)
        return StoreTrouble::None;
    // The user's data folder may not be there yet: made as the config folder is (0700).
    if (!CreateSettingsFolder(path_)) {
        Failed(StoreTrouble::Other, "slozku nelze vytvorit; zapisy cekaji v pameti");
        return StoreTrouble::Other;
    }
    store_ = std::make_unique<RecordStore>();
    if (!store_->Open(path_) && store_->Trouble() == StoreTrouble::Damaged) {
        const std::string why = store_->Error();
        store_ = std::make_unique<RecordStore>();  // closes the damaged file
        const std::string aside = SetAsideName(path_, clock_());
        if (const std::string refused = MoveAside(path_, aside); !refused.empty()) {
            Failed(StoreTrouble::Damaged, why + "; nelze odlozit: " + refused);
            return StoreTrouble::Damaged;
        }
        if (problem_)
            problem_("Zaznam vyroby " + why + "; odlozen jako " + aside + ", zacina novy");
        store_->Open(path_);
    }
    if (!store_->Db().isOpen() || store_->MarkInterrupted() < 0) {
        const StoreTrouble trouble = store_->Trouble();
        Failed(trouble == StoreTrouble::None ? StoreTrouble::Other : trouble,
               store_->Error() + "; zapisy cekaji v pameti");
        return trouble == StoreTrouble::None ? StoreTrouble::Other : trouble;
    }
    open_ = true;
    return StoreTrouble::None;
}

void RunRecorder::OpenAtStart() {
    // A record that is there is opened at once, so that the runs an earlier window left going
    // are marked interrupted (and a damaged one is found before a run); a window that never runs
    // a job makes none.
    std::error_code ignored;
    if (std::filesystem::exists(path_, ignored))
        static_cast<void>(OpenStore());
}

void RunRecorder::Queue(Task task) {
    const std::uint64_t journalWrites = journal_ ? journal_->WritesAsked() : 0;
    worker_.Post([this, journalWrites, task = std::move(task)] {
        // A piece is in the journal before it is in the record: a kill between the two leaves
        // the record behind, never ahead.
        if (journal_)
            journal_->WaitForWrites(journalWrites);
        if (waiting_.size() < kMaxWaitingWrites) {
            waiting_.push_back(std::move(task));
        } else if (!std::exchange(toldFull_, true) && problem_) {
            problem_("Zaznam vyroby " + path_ + ": v pameti ceka " +
                     std::to_string(kMaxWaitingWrites) + " zapisu, dalsi se ztraci");
        }
        Drain();
    });
}

void RunRecorder::Drain() {
    // Between tries at a record another process has locked; each try itself waits SQLite's busy
    // timeout (2 s) first, so this outlasts a lock of about 20 s before the writes wait for the
    // next one, and never holds up the tick, which only queues.
    static constexpr int kPausesMs[] = {100, 200, 400, 800, 1600, 3200};
    std::size_t pauses = 0;
    bool reopened = false;
    while (!waiting_.empty()) {
        if (OpenStore() != StoreTrouble::None)
            return;  // tried again with the next write
        const StoreTrouble trouble = waiting_.front()(*store_);
        switch (trouble) {
            case StoreTrouble::None:
                waiting_.pop_front();
                pauses = 0;
                told_.clear();  // a failure after this one is said again
                toldFull_ = false;
                continue;
            case StoreTrouble::Busy:
                if (pauses < std::size(kPausesMs)) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(kPausesMs[pauses++]));
                    continue;
                }
                Failed(trouble, store_->Error() + "; zaznam drzi jiny program, zapisy cekaji");
                return;
            case StoreTrouble::Full:
                Failed(trouble, store_->Error() + "; zapisy cekaji v pameti, az bude misto");
                return;
            case StoreTrouble::Damaged:
                if (!std::exchange(reopened, true)) {
                    // Opened again, the quick check finds the damage and sets the file aside.
                    store_.reset();
                    open_ = false;
                    continue;
                }
                [[fallthrough]];
            case StoreTrouble::Other:
                Failed(trouble, store_->Error());
                waiting_.pop_front();
                continue;
        }
    }
}

void RunRecorder::Flush() {
    worker_.Wait();
}

void RunRecorder::Failed(StoreTrouble kind, const std::string& error) {
    // Said once for each kind: a record that fails keeps failing. Only the worker calls this.
    if (!told_.insert(kind).second || !problem_)
        return;
    problem_("Zaznam vyroby " + path_ + ": " + error);
}

void RunRecorder::BeginRun(std::optional<std::int64_t> planned) {
    const RunPosition position = engine_.Position();
    RunRow row;
    row.startedMs = clock_();
    row.jobFile = jobFile_;
    row.orderNumber = order_;
    row.article = article_;
    row.jobHash = position.jobFingerprint;
    for (const FieldInfo& info : kFields) {
        if (!info.derived)
            row.parameters.emplace_back(std::string(info.settingsKey),
                                        position.fieldTexts[static_cast<std::size_t>(info.field)]);
    }
    row.intervalMs = engine_.TickInterval();
    row.piecesPlanned = planned;
    run_ = row;
    passesBefore_ = engine_.State().PassesDone;
    standingSinceMs_.reset();
    heldForLink_ = false;
    Queue([this, row](RecordStore& store) {
        rowId_ = store.BeginRun(row);
        return rowId_ ? StoreTrouble::None : store.Trouble();
    });
    if (!row.orderNumber.empty()) {
        Queue([order = row.orderNumber](RecordStore& store) {
            return store.SetOrderState(order, OrderState::Running) ? StoreTrouble::None
                                                                   : store.Trouble();
        });
    }
}

void RunRecorder::QueueUpdate() {
    Queue([this, row = *run_](RecordStore& store) {
        if (!rowId_)
            return StoreTrouble::None;  // the run's start was not written: nothing to update
        RunRow update = row;
        update.id = *rowId_;
        return store.UpdateRun(update) ? StoreTrouble::None : store.Trouble();
    });
}

void RunRecorder::EndRun(RunEnding ending) {
    if (!run_)
        return;
    GoOn();
    run_->ending = ending;
    run_->endedMs = clock_();
    QueueUpdate();
    if (!run_->orderNumber.empty()) {
        Queue([order = run_->orderNumber,
               finished = ending == RunEnding::Finished](RecordStore& store) {
            return store.EndOrderRun(order, finished) ? StoreTrouble::None : store.Trouble();
        });
    }
    run_.reset();
}

void RunRecorder::StandStill() {
    if (run_ && !standingSinceMs_)
        standingSinceMs_ = clock_();
}

void RunRecorder::GoOn() {
    if (run_ && standingSinceMs_) {
        run_->pausedMs += clock_() - *standingSinceMs_;
        standingSinceMs_.reset();
    }
}

std::optional<std::int64_t> PlannedPieces(const LoopSpan& loop, std::int32_t cycles,
                                          std::int64_t passesDone) {
    // A job without a loop end makes no piece (an empty one included): nothing is planned. A
    // continued run plans what was left of the batch.
    if (loop.end < 0 || !RunEndKnown(loop, cycles))
        return std::nullopt;
    return std::max<std::int64_t>(0, std::int64_t{cycles} - passesDone);
}

void RunRecorder::RunStarted(const LoopSpan& loop, std::int32_t cycles) {
    EndRun(RunEnding::Stopped);  // "Start" while a run was paused abandons it
    // Zero after "Start"; a continuation sets the interrupted run's passes before it tells.
    BeginRun(PlannedPieces(loop, cycles, engine_.State().PassesDone));
}

void RunRecorder::PassCompleted() {
    if (!run_)
        return;
    const std::int64_t number = engine_.State().PassesDone - passesBefore_;
    run_->piecesMade = number;
    // The status hears of the piece first and tells whether a command of it may have been lost.
    const bool unsure = engine_.Status().LastPieceUnsure();
    Queue([this, number, now = clock_(), unsure, order = run_->orderNumber](RecordStore& store) {
        if (!rowId_ || store.AddPiece(*rowId_, number, now, {.unsure = unsure, .order = order}))
            return StoreTrouble::None;
        return store.Trouble();
    });
}

void RunRecorder::PausePressed(bool paused) {
    if (paused) {
        StandStill();
        return;
    }
    GoOn();
    heldForLink_ = false;
    if (run_)
        QueueUpdate();
}

void RunRecorder::StopPressed() {
    EndRun(heldForLink_ ? RunEnding::LinkLost : RunEnding::Stopped);
}

void RunRecorder::RunHeld(HoldReason reason) {
    if (reason == HoldReason::Continuation) {
        // A run interrupted by a crash, put back at start-up: a row of its own (the interrupted
        // one holds the pieces made before), linked to the interrupted row and named as it is.
        // Without its start heard before, how many are left is not known: none planned.
        if (!run_)
            BeginRun(std::nullopt);
        Queue([this](RecordStore& store) {
            if (!rowId_)
                return StoreTrouble::None;
            const Result<std::optional<std::int64_t>> linked = store.LinkContinuation(*rowId_);
            return linked ? StoreTrouble::None : store.Trouble();
        });
    }
    StandStill();
}

void RunRecorder::PortClosed(bool deviceGone) {
    if (!run_ || !deviceGone)
        return;  // the program's own closing of the port is no lost link
    heldForLink_ = true;
    ++run_->linkLosses;
    if (!engine_.Status().SuspectCommand().empty())
        ++run_->lostCommandWarnings;
    QueueUpdate();
}

void RunRecorder::WindowClosed() {
    EndRun(heldForLink_ ? RunEnding::LinkLost : RunEnding::Closed);
}

}  // namespace tarkelo
