#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "run/piece_counter.h"
#include "run/run_events.h"
#include "run/run_view.h"
#include "run/tick_period.h"

namespace tarkelo {

// The window's state at the moment the status is drawn.
struct RunSnapshot {
    bool startEnabled = true;
    bool paused = false;
    int selection = -1;  // CurrentLine
    int lines = 0;       // the running list's line count
    std::int32_t loopCount = 0;
    bool portOpen = false;
    int tickIntervalMs = tick_period::kDefaultMs;
    HoldReason held = HoldReason::None;
    bool stopWaiting = false;     // the command "STOP" sends has not gone out yet
    std::int64_t passesDone = 0;  // the sequencer's count of the run's pieces (PassesDone)
    // What "Pauza" sends first after the operator chose a line during a hold; empty otherwise.
    std::string chosenCommand;
};

// One field of the status line; `alarm` fields are drawn in red. A line too narrow for all of
// its fields leaves out those with a `shed` rank, rank 1 first; a field of rank 0 always stays,
// so what the operator has to do is never what gives way.
struct StatusField {
    std::string text;
    bool alarm = false;
    int shed = 0;
    bool operator==(const StatusField&) const = default;
};

// The ranks StatusFieldsOf gives: the reply's age says least, then the run time, the pass and
// the line.
namespace status_shed {
inline constexpr int kReplyAge = 1;
inline constexpr int kRunTime = 2;
inline constexpr int kPass = 3;
inline constexpr int kLine = 4;
}  // namespace status_shed

// Keeps what the status line needs beyond the window's own state: when the run started, how fast
// it advances, when the controller last replied and which command may have been lost with the
// port; counts the pieces into the operator's counter. Time comes from `clock` in milliseconds (any
// fixed origin): the window's monotonic clock, or the dry run's tick count x interval.
class RunStatus final : public RunEvents {
  public:
    using Clock = std::function<std::int64_t()>;
    RunStatus(Clock clock, PieceCounter& pieces) : clock_(std::move(clock)), pieces_(pieces) {}

    void RunStarted(const LoopSpan& loop, std::int32_t cycles) override;
    void LineAdvanced() override;
    void PassCompleted() override;
    void RunFinished() override;
    void PausePressed(bool paused) override;
    void RestartPressed() override;
    void StopPressed() override;
    void DalPressed() override;
    void RunHeld(HoldReason reason) override;
    void CommandWritten(std::string_view command) override;
    void PortOpened() override;
    void PortClosed(bool deviceGone) override;
    void ReplyReceived(int motor, MotorStatus status) override;

    // The tick period changed: the time left is estimated afresh from the advances after it.
    void TickIntervalChanged(int milliseconds);
    // Another job was loaded while no run was going: nothing of the last run is shown any more.
    void ForgetRun();

    // A piece is a completed pass of the run's loop (see FindLoop: an inner loop's passes make no
    // pieces); a job without a loop end makes one piece when it runs to its end. Each is counted
    // into the counter given at construction.

    // The command that may have been lost with the port ("mozna nedosel"), empty when none.
    const std::string& SuspectCommand() const { return suspectCommand_; }
    // Whether a command was named "mozna nedosel" during the piece counted last (RunView::
    // lastPieceUnsure): told before the watchers after the status hear of the piece.
    bool LastPieceUnsure() const { return lastPieceUnsure_; }
    // A warning the status line shows in red at its end until the next "Start" (a run journal that
    // cannot be written, an interrupted run that cannot be continued); empty for none.
    void SetNote(std::string note) { note_ = std::move(note); }
    // Adds a warning to those shown (the journal's and the record's failures both stay in
    // sight); one already shown is not repeated.
    void AddNote(const std::string& note);
    // What "Start" found worth telling about the job (lines sent split): the status line's last
    // field, not in red, until the next "Start" or until set empty.
    void SetStartWarning(std::string text) { startWarning_ = std::move(text); }
    // What the job check found at "Start" (job/job_check.h): a field in red before the warning
    // above, until the next "Start" or until set empty.
    void SetJobFinding(std::string text) { jobFinding_ = std::move(text); }

    // The run now, for the window in `snapshot`; the reply's age written with `decimalMark`.
    RunView View(const RunSnapshot& snapshot, char decimalMark) const;
    // The fields of the status line now: StatusFieldsOf(View(snapshot, decimalMark)).
    std::vector<StatusField> Fields(const RunSnapshot& snapshot, char decimalMark) const;

    RunPhase Phase(const RunSnapshot& snapshot) const;

  private:
    // One motor's answers since it last said OK: Busy or Error to `replies` polls in a row.
    struct MotorWatch {
        int replies = 0;
        std::int64_t sinceMs = 0;
        MotorStatus status = MotorStatus::OK;
    };

    std::int64_t Now() const { return clock_(); }
    // The clock less the run's pauses and holds, an open one included: from startMs_ on, the
    // time the run has worked.
    std::int64_t ActiveMs() const;
    // A piece is complete: counted, and whether it is unsure kept for the watchers after this one.
    void PieceMade();
    bool MotorStuck(const MotorWatch& watch) const;
    bool AnyMotorStuck() const;
    // Advances still to come from the selection in `snapshot`, or -1 when unknown.
    std::int64_t AdvancesLeft(const RunSnapshot& snapshot) const;
    void ButtonPressed() { suspectCommand_.clear(); }
    // Opens or closes the pause in the run's time as the pause and the hold now stand.
    void FollowPause();

    Clock clock_;

    bool started_ = false;
    bool forgotten_ = false;  // another job was loaded since the last run
    bool finished_ = false;
    std::int64_t startMs_ = 0;
    std::int64_t endMs_ = -1;  // ActiveMs() frozen at the finish or at "STOP"
    int loopStart_ = -1;
    int loopEnd_ = -1;
    std::int32_t cycles_ = 0;
    bool endKnown_ = false;  // the run's passes and lines to come can be foreseen

    // ActiveMs() at the latest advances, oldest first: the recent rate the estimate follows.
    // One stamp from "Start" on, and again from each change of the tick period.
    std::deque<std::int64_t> recentAdvances_;
    int tickIntervalMs_ = tick_period::kDefaultMs;
    std::int64_t pausedMs_ = 0;  // paused time since "Start", closed pauses only
    std::int64_t pauseBeganMs_ = -1;
    bool paused_ = false;  // "Pauza" pressed to pause
    bool held_ = false;    // held since the last RunHeld, until a button ends the hold

    PieceCounter& pieces_;

    bool portOpen_ = false;
    std::int64_t openedMs_ = 0;
    std::int64_t lastReplyMs_ = -1;  // -1: none since the port opened
    std::array<MotorWatch, 3> motors_{};

    std::string lastCommand_;
    std::int64_t lastCommandMs_ = 0;
    // A complete reply came after the last command was written: the controller had read past it.
    bool repliedSinceCommand_ = false;
    std::string suspectCommand_;
    // A command was named "mozna nedosel" during the piece under way / the piece counted last.
    bool pieceUnsure_ = false;
    bool lastPieceUnsure_ = false;
    std::string note_;
    std::string startWarning_;
    std::string jobFinding_;
};

// The number of advances before the time left is estimated: the first ones include the
// wait for the motors' first round of replies and would skew the mean.
inline constexpr std::int64_t kAdvancesBeforeEstimate = 3;
// The estimate follows the mean of this many latest advances. A line takes 4 to 6 ticks (its
// send, a round of three polls, the advance), so at 300 ms this is the last 25 to 40 seconds:
// long enough to smooth the polls' rhythm, short enough to follow a new pace within a minute.
inline constexpr std::size_t kRecentAdvances = 20;

// A motor that answers Busy or Error to this many polls in a row, for at least this long, holds
// the run up, and the status names it in red. Three polls are a whole round of polls for that
// motor at any tick period; the five seconds keep a long move's Busy at a short period quiet.
inline constexpr int kStuckReplies = 3;
inline constexpr std::int64_t kStuckMs = 5000;

// A command written this shortly before the device went away may never have left it. A write into
// a USB adapter returns once the bytes are in the driver, before they are on the wire; in trials
// commands written under 20 ms before the loss never reached the controller. 100 ms is five times
// that and still far below a tick period of 300 ms; a 10-byte command at 4800 baud needs 21 ms on
// the wire, so one written 100 ms earlier has left the adapter.
inline constexpr std::int64_t kLostCommandWindowMs = 100;

// The reply is overdue (drawn red) after three tick periods plus one second without one.
std::int64_t ReplyOverdueMs(int tickIntervalMs);

// What the status line says in red while the tick period is shorter than the serial line lets
// the motors answer at `bitsPerSecond` (tick_period::ShortestMs); empty while it is long enough.
// The run is left as it is set: the operator may mean it, and a faster line may come.
std::string TickTooShortText(int tickIntervalMs, int bitsPerSecond);

// The status line's fields for `view`: the phase, the line, the pass, the run time with the time
// left, the link with any stuck motor, then the warnings (alarm fields in red), then the window's.
std::vector<StatusField> StatusFieldsOf(const RunView& view);

const char* RunPhaseName(RunPhase phase);
// Why the run is held and what goes on with it, for the status line; empty for HoldReason::None.
const char* HoldText(HoldReason reason);
// h:mm:ss of whole seconds, rounded down.
std::string FormatRunTime(std::int64_t milliseconds);
// What stands between two fields of the status line.
inline constexpr std::string_view kStatusSeparator = " | ";
// The fields as one line, each alarm field preceded by `alarmMark`.
std::string JoinStatus(const std::vector<StatusField>& fields, std::string_view alarmMark = {});

}  // namespace tarkelo
