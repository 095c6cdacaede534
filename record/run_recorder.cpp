#include "record/run_recorder.h"

#include <chrono>
#include <filesystem>
#include <utility>

#include "job/job_program.h"
#include "record/record_store.h"
#include "run/run_engine.h"
#include "settings/settings_path.h"

namespace tarkelo {

std::int64_t RunRecorder::SystemClock() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

RunRecorder::RunRecorder(std::string path, RunEngine& engine, ProblemSink problem, Clock clock)
    : path_(std::move(path)),
      engine_(engine),
      problem_(std::move(problem)),
      clock_(std::move(clock)),
      worker_(QStringLiteral("tarkelo-record")) {
    worker_.Post([this] { OpenAtStart(); });  // Flush waits for it
}

RunRecorder::~RunRecorder() {
    // After everything queued; the worker then ends once it has done it all.
    worker_.Post([this] { store_.reset(); });
}

bool RunRecorder::OpenStore(RecordStore& store) {
    // The user's data folder may not be there yet: made as the config folder is (0700).
    if (!CreateSettingsFolder(path_)) {
        Failed("slozku nelze vytvorit");
        return false;
    }
    if (!store.Open(path_) || store.MarkInterrupted() < 0) {
        Failed(store.Error());
        return false;
    }
    return true;
}

void RunRecorder::OpenAtStart() {
    store_ = std::make_unique<RecordStore>();
    // A record that is there is opened at once, so that the runs an earlier window left going
    // are marked interrupted; a window that never runs a job makes none.
    std::error_code ignored;
    tried_ = std::filesystem::exists(path_, ignored);
    open_ = tried_ && OpenStore(*store_);
}

void RunRecorder::Queue(Task task) {
    worker_.Post([this, task = std::move(task)] {
        if (!tried_) {
            tried_ = true;
            open_ = OpenStore(*store_);
        }
        if (open_)
            task(*store_);
    });
}

void RunRecorder::Flush() {
    worker_.Wait();
}

void RunRecorder::Failed(const std::string& error) {
    // Said once: a record that fails keeps failing. Only the worker calls this.
    if (std::exchange(failed_, true) || !problem_)
        return;
    problem_("Zaznam vyroby " + path_ + ": " + error);
}

void RunRecorder::BeginRun(std::optional<std::int64_t> planned) {
    const RunPosition position = engine_.Position();
    RunRow row;
    row.startedMs = clock_();
    row.jobFile = jobFile_;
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
        if (!rowId_)
            Failed(store.Error());
    });
}

void RunRecorder::QueueUpdate() {
    Queue([this, row = *run_](RecordStore& store) {
        if (!rowId_)
            return;
        RunRow update = row;
        update.id = *rowId_;
        if (!store.UpdateRun(update))
            Failed(store.Error());
    });
}

void RunRecorder::EndRun(RunEnding ending) {
    if (!run_)
        return;
    GoOn();
    run_->ending = ending;
    run_->endedMs = clock_();
    QueueUpdate();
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

void RunRecorder::RunStarted(const LoopSpan& loop, std::int32_t cycles) {
    EndRun(RunEnding::Stopped);  // "Start" while a run was paused abandons it
    BeginRun(RunEndKnown(loop, cycles) ? std::optional<std::int64_t>(cycles) : std::nullopt);
}

void RunRecorder::PassCompleted() {
    if (!run_)
        return;
    const std::int64_t number = engine_.State().PassesDone - passesBefore_;
    run_->piecesMade = number;
    Queue([this, number, now = clock_()](RecordStore& store) {
        if (rowId_ && !store.AddPiece(*rowId_, number, now))
            Failed(store.Error());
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
    if (reason == HoldReason::Continuation && !run_) {
        // A run interrupted by a crash, put back at start-up: a row of its own (the interrupted
        // one holds the pieces made before). How many are left is not told here: none planned.
        BeginRun(std::nullopt);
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
