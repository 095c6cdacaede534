#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "link/motor_status.h"
#include "run/run_events.h"

namespace tarkelo {

// The state the status line names first. Beyond the window's own (standing, going, paused,
// finished, after "Restart", held): "STOP" waiting for the port, a run of an empty job that has
// nothing to send, and a run whose motors answer Busy or Error for longer than a few polls.
enum class RunPhase {
    Stoji,
    Bezi,
    Pauza,
    Hotovo,
    Restart,
    Drzeno,
    CekaNaPort,
    Prazdna,
    CekaNaMotory
};

// A motor that has answered Busy or Error for long enough to hold the run up.
struct StuckMotor {
    int motor = 0;  // 1 to 3
    MotorStatus status = MotorStatus::Busy;
    std::int64_t forMs = 0;  // since its first such answer
    bool operator==(const StuckMotor&) const = default;
};

// What the run is doing at one moment, in values: the status model makes it (RunStatus::View),
// and the status line's texts (StatusFieldsOf) and the telemetry's state message are both made
// from it, so the two never disagree and neither reads the other.
struct RunView {
    RunPhase phase = RunPhase::Stoji;

    // Where: the running list's selection (-1 for none) and its line count, left out once another
    // job was loaded while no line is selected.
    bool lineShown = true;
    int selection = -1;
    int lines = 0;

    // How far: the pass under way (the last one once the loop has run out), none without a run
    // that has a loop end; the passes of the run where its end can be foreseen.
    std::optional<std::int64_t> pass;
    std::optional<std::int64_t> passes;

    // How long: since "Start", its pauses and holds left out (none before the first run), and the
    // time left where it is estimated.
    std::optional<std::int64_t> runTimeMs;
    std::optional<std::int64_t> remainingMs;

    // The link. The reply's age counts from the last complete reply, or from the opening while
    // none came (`replied` false); it means nothing while the port is closed.
    bool portOpen = false;
    bool replied = false;
    std::int64_t replyAgeMs = 0;
    bool replyOverdue = false;
    std::vector<StuckMotor> stuckMotors;  // in motor order

    // "STOP" was pressed with the port closed and waits for it.
    bool stopWaiting = false;
    // The command that may have been lost with the port ("mozna nedosel"), empty when none.
    std::string lostCommand;
    // A command was named "mozna nedosel" during the piece under way, and during the piece counted
    // last: such a piece may lack a cut or a strip (in trials the command really was lost in 2 of
    // 20 returns), so the record keeps it as unsure beside the made ones.
    bool pieceUnsure = false;
    bool lastPieceUnsure = false;
    HoldReason hold = HoldReason::None;
    // What "Pauza" sends first after the operator chose a line during the hold; empty otherwise.
    std::string nextCommand;
    std::string note;          // a warning in red until the next "Start"; empty for none
    std::string startWarning;  // what "Start" found worth telling; empty for none
    std::string jobFinding;    // the job check's first finding at "Start", in red; empty for none
    std::int64_t pieces = 0;   // the "Kusu" counter

    // How the reply's age is written: the window's decimal separator.
    char decimalMark = '.';
    // Red fields the window adds after the run's own (why the port stays closed), in order.
    std::vector<std::string> windowAlarms;
};

}  // namespace tarkelo
