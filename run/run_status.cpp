#include "run/run_status.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <utility>

#include "job/job_program.h"

namespace tarkelo {

void RunStatus::RunStarted(const LoopSpan& loop, std::int32_t cycles) {
    ButtonPressed();
    note_.clear();
    startWarning_.clear();
    jobFinding_.clear();
    started_ = true;
    forgotten_ = false;
    finished_ = false;
    startMs_ = Now();
    endMs_ = -1;
    pieceUnsure_ = false;
    lastPieceUnsure_ = false;
    loopStart_ = loop.start;
    loopEnd_ = loop.end;
    cycles_ = cycles;
    endKnown_ = RunEndKnown(loop, cycles);
    pausedMs_ = 0;
    // "Start" leaves a pause as it was; a run started paused is paused from its first moment. It
    // ends a hold; one of its own follows as RunHeld.
    held_ = false;
    pauseBeganMs_ = paused_ ? startMs_ : -1;
    recentAdvances_.assign(1, ActiveMs());
}

void RunStatus::LineAdvanced() {
    recentAdvances_.push_back(ActiveMs());
    if (recentAdvances_.size() > kRecentAdvances + 1)
        recentAdvances_.pop_front();
}

void RunStatus::PassCompleted() {
    PieceMade();
}

void RunStatus::PieceMade() {
    lastPieceUnsure_ = std::exchange(pieceUnsure_, false);
    pieces_.Count();
}

void RunStatus::RunFinished() {
    // A selection left behind by a "Start" that failed can run out too; that is no run.
    if (!started_)
        return;
    finished_ = true;
    endMs_ = ActiveMs();
    if (loopEnd_ < 0)
        PieceMade();
}

void RunStatus::PausePressed(bool paused) {
    ButtonPressed();
    // "Pauza" ends a hold, paused or going on.
    paused_ = paused;
    held_ = false;
    FollowPause();
}

void RunStatus::FollowPause() {
    const bool standing = paused_ || held_;
    if (standing && pauseBeganMs_ < 0) {
        pauseBeganMs_ = Now();
    } else if (!standing && pauseBeganMs_ >= 0) {
        pausedMs_ += Now() - pauseBeganMs_;
        pauseBeganMs_ = -1;
    }
}

void RunStatus::RestartPressed() {
    ButtonPressed();
    // "Restart" ends a hold and leaves a pause as it was.
    held_ = false;
    FollowPause();
    finished_ = false;
    endMs_ = -1;
    // Lines rewritten to "LOOP n" now go out as commands and the register stands wherever the run
    // left it: how many passes follow can no longer be foreseen.
    endKnown_ = false;
}

void RunStatus::StopPressed() {
    ButtonPressed();
    held_ = false;
    FollowPause();
    finished_ = false;
    if (started_ && endMs_ < 0)
        endMs_ = ActiveMs();
}

void RunStatus::DalPressed() {
    ButtonPressed();
}

void RunStatus::AddNote(const std::string& note) {
    if (note.empty() || note_.find(note) != std::string::npos)
        return;
    if (!note_.empty())
        note_ += kStatusSeparator;
    note_ += note;
}

void RunStatus::RunHeld(HoldReason) {
    // Held time counts as paused time until a button ends the hold; the warnings stay until the
    // operator acts. The hold is no pause of the operator's: whatever ends it leaves "Pauza" as
    // the sequencer has it.
    held_ = true;
    FollowPause();
}

void RunStatus::CommandWritten(std::string_view command) {
    lastCommand_.assign(command);
    lastCommandMs_ = Now();
    repliedSinceCommand_ = false;
    // A new command sets the motors going afresh.
    motors_ = {};
}

void RunStatus::PortOpened() {
    portOpen_ = true;
    openedMs_ = Now();
    lastReplyMs_ = -1;
    motors_ = {};
}

void RunStatus::PortClosed(bool deviceGone) {
    const bool wasOpen = portOpen_;
    portOpen_ = false;
    motors_ = {};
    // A reply after the write shows the controller read past the command: it arrived.
    if (wasOpen && deviceGone && !lastCommand_.empty() && !repliedSinceCommand_ &&
        Now() - lastCommandMs_ <= kLostCommandWindowMs) {
        suspectCommand_ = lastCommand_;
        // Its piece may lack a cut or a strip: not a sure good one, whatever follows in it.
        if (started_ && !finished_ && endMs_ < 0)
            pieceUnsure_ = true;
    }
}

void RunStatus::ReplyReceived(int motor, MotorStatus status) {
    const std::int64_t now = Now();
    lastReplyMs_ = now;
    repliedSinceCommand_ = true;
    if (motor < 1 || motor > 3)
        return;
    MotorWatch& watch = motors_[static_cast<std::size_t>(motor - 1)];
    if (status != MotorStatus::Busy && status != MotorStatus::Error) {
        watch = {};
        return;
    }
    if (watch.replies == 0)
        watch.sinceMs = now;
    ++watch.replies;
    watch.status = status;
}

void RunStatus::TickIntervalChanged(int milliseconds) {
    if (milliseconds == tickIntervalMs_)
        return;
    tickIntervalMs_ = milliseconds;
    // The pace before the change says nothing of the pace after it.
    if (started_)
        recentAdvances_.assign(1, ActiveMs());
}

void RunStatus::ForgetRun() {
    started_ = false;
    finished_ = false;
    forgotten_ = true;
    endMs_ = -1;
    loopStart_ = loopEnd_ = -1;
    recentAdvances_.clear();
    suspectCommand_.clear();
    note_.clear();
    startWarning_.clear();
    jobFinding_.clear();
}

std::int64_t RunStatus::ActiveMs() const {
    const std::int64_t now = Now();
    const std::int64_t open = pauseBeganMs_ >= 0 ? now - pauseBeganMs_ : 0;
    return now - pausedMs_ - open;
}

bool RunStatus::MotorStuck(const MotorWatch& watch) const {
    return watch.replies >= kStuckReplies && Now() - watch.sinceMs >= kStuckMs;
}

bool RunStatus::AnyMotorStuck() const {
    for (const MotorWatch& watch : motors_)
        if (MotorStuck(watch))
            return true;
    return false;
}

RunPhase RunStatus::Phase(const RunSnapshot& snapshot) const {
    // "STOP" pressed with the port closed: the machine has not heard it yet.
    if (snapshot.stopWaiting && !snapshot.portOpen)
        return RunPhase::CekaNaPort;
    if (snapshot.selection == -1 && snapshot.startEnabled)
        return finished_ ? RunPhase::Hotovo : RunPhase::Stoji;
    if (snapshot.held != HoldReason::None)
        return RunPhase::Drzeno;
    // A pause holds the run wherever it is; "Start" is enabled during it.
    if (snapshot.paused && snapshot.selection != -1)
        return RunPhase::Pauza;
    // "Start" disabled and no line selected: "Start" found an empty job; only polls go out
    // until "STOP".
    if (snapshot.selection == -1)
        return RunPhase::Prazdna;
    if (snapshot.portOpen && AnyMotorStuck())
        return RunPhase::CekaNaMotory;
    // Lines go out with "Start" enabled only after "Restart".
    if (snapshot.startEnabled)
        return RunPhase::Restart;
    return RunPhase::Bezi;
}

std::int64_t RunStatus::AdvancesLeft(const RunSnapshot& snapshot) const {
    const std::int64_t selected = snapshot.selection;
    const std::int64_t lines = snapshot.lines;
    if (!endKnown_ || selected < 0 || selected >= lines)
        return -1;
    // Past the loop (or without one): the lines after the selection and the advance that finds
    // the run finished. The selection rests on the ENDL only once the loop has run out.
    if (loopEnd_ < 0 || loopEnd_ >= lines || selected >= loopEnd_)
        return lines - selected;
    // LoopCount counts the pass now running too; with one loop end and a count of 1 or more it
    // stays between 1 and the count until the loop runs out.
    if (snapshot.loopCount < 1)
        return -1;
    const std::int64_t passesAfterThis = snapshot.loopCount - 1;
    const std::int64_t passLength = loopEnd_ - loopStart_;
    return (loopEnd_ - selected) + passesAfterThis * passLength + (lines - loopEnd_);
}

RunView RunStatus::View(const RunSnapshot& snapshot, char decimalMark) const {
    RunView view;
    view.phase = Phase(snapshot);
    view.decimalMark = decimalMark;

    // After another job was loaded, the running list still holds the last run's lines; they are
    // no longer what the operator looks at.
    view.lineShown = !forgotten_ || snapshot.selection >= 0;
    view.selection = snapshot.selection;
    view.lines = snapshot.lines;

    if (started_ && loopEnd_ >= 0) {
        // The pass now running; once the loop has run out, the last one.
        const std::int64_t pass = snapshot.passesDone + 1;
        if (endKnown_) {
            view.pass = std::min<std::int64_t>(pass, cycles_);
            view.passes = cycles_;
        } else {
            view.pass = pass;
        }
    }

    if (started_) {
        // Pauses and holds stand the clock still: the operator reads the time the machine worked.
        view.runTimeMs = (endMs_ >= 0 ? endMs_ : ActiveMs()) - startMs_;
        const RunPhase phase = view.phase;
        const bool moving = phase == RunPhase::Bezi || phase == RunPhase::Pauza ||
                            phase == RunPhase::Restart || phase == RunPhase::Drzeno ||
                            phase == RunPhase::CekaNaMotory;
        const std::int64_t left = AdvancesLeft(snapshot);
        const auto measured = static_cast<std::int64_t>(recentAdvances_.size()) - 1;
        if (moving && measured >= kAdvancesBeforeEstimate && left >= 0) {
            // The mean time per advance over the latest advances, pauses left out.
            const std::int64_t span = recentAdvances_.back() - recentAdvances_.front();
            const double leftMs = static_cast<double>(span) * static_cast<double>(left) /
                                  static_cast<double>(measured);
            view.remainingMs = static_cast<std::int64_t>(leftMs);
        }
    }

    view.portOpen = snapshot.portOpen;
    if (snapshot.portOpen) {
        view.replied = lastReplyMs_ >= 0;
        view.replyAgeMs = Now() - (view.replied ? lastReplyMs_ : openedMs_);
        view.replyOverdue = view.replyAgeMs > ReplyOverdueMs(snapshot.tickIntervalMs);
        for (std::size_t i = 0; i < motors_.size(); ++i) {
            const MotorWatch& watch = motors_[i];
            if (MotorStuck(watch))
                view.stuckMotors.push_back(
                    {static_cast<int>(i + 1), watch.status, Now() - watch.sinceMs});
        }
    }

    view.stopWaiting = view.phase == RunPhase::CekaNaPort;
    view.lostCommand = suspectCommand_;
    view.pieceUnsure = pieceUnsure_;
    view.lastPieceUnsure = lastPieceUnsure_;
    view.hold = snapshot.held;
    if (snapshot.held != HoldReason::None)
        view.nextCommand = snapshot.chosenCommand;
    view.note = note_;
    view.startWarning = startWarning_;
    view.jobFinding = jobFinding_;
    view.pieces = pieces_.Get();
    return view;
}

std::vector<StatusField> RunStatus::Fields(const RunSnapshot& snapshot, char decimalMark) const {
    return StatusFieldsOf(View(snapshot, decimalMark));
}

std::vector<StatusField> StatusFieldsOf(const RunView& view) {
    std::vector<StatusField> fields;
    fields.push_back({RunPhaseName(view.phase)});

    if (view.lineShown) {
        fields.push_back(
            {"Radek " +
                 (view.selection >= 0 ? std::to_string(view.selection + 1) : std::string("-")) +
                 "/" + std::to_string(view.lines),
             false, status_shed::kLine});
    }

    if (view.pass) {
        std::string text = "Cyklus " + std::to_string(*view.pass);
        if (view.passes)
            text += "/" + std::to_string(*view.passes);
        fields.push_back({text, false, status_shed::kPass});
    }

    if (view.runTimeMs) {
        std::string text = FormatRunTime(*view.runTimeMs);
        if (view.remainingMs)
            text += ", zbyva ~" + FormatRunTime(*view.remainingMs);
        fields.push_back({text, false, status_shed::kRunTime});
    }

    if (!view.portOpen) {
        fields.push_back({"Port zavren", true});
    } else {
        if (view.replied) {
            const std::int64_t tenths = view.replyAgeMs / 100;
            fields.push_back({"odpoved pred " + std::to_string(tenths / 10) + view.decimalMark +
                                  std::to_string(tenths % 10) + " s",
                              view.replyOverdue, view.replyOverdue ? 0 : status_shed::kReplyAge});
        } else {
            fields.push_back({"bez odpovedi", view.replyOverdue,
                              view.replyOverdue ? 0 : status_shed::kReplyAge});
        }
        for (const StuckMotor& stuck : view.stuckMotors) {
            fields.push_back({"Motor " + std::to_string(stuck.motor) + ": " +
                                  std::string(MotorStatusName(stuck.status)) + " " +
                                  FormatRunTime(stuck.forMs),
                              true});
        }
    }

    if (view.stopWaiting)
        fields.push_back({"STOP se posle po otevreni portu", true});
    if (!view.lostCommand.empty())
        fields.push_back({"Prikaz " + view.lostCommand + " mozna nedosel", true});
    if (view.hold != HoldReason::None)
        fields.push_back({HoldText(view.hold), true});
    if (!view.nextCommand.empty())
        fields.push_back({"dalsi: " + view.nextCommand});
    if (!view.note.empty())
        fields.push_back({view.note, true});
    if (!view.jobFinding.empty())
        fields.push_back({view.jobFinding, true});
    if (!view.startWarning.empty())
        fields.push_back({view.startWarning});
    for (const std::string& alarm : view.windowAlarms) fields.push_back({alarm, true});
    return fields;
}

std::string TickTooShortText(int tickIntervalMs, int bitsPerSecond) {
    const int shortest = tick_period::ShortestMs(bitsPerSecond);
    if (tickIntervalMs >= shortest)
        return {};
    return "Pauza " + std::to_string(tickIntervalMs) + " ms je kratsi nez odpoved motoru pri " +
           std::to_string(bitsPerSecond) + " Bd (nejmene " + std::to_string(shortest) + " ms)";
}

std::int64_t ReplyOverdueMs(int tickIntervalMs) {
    return 3 * static_cast<std::int64_t>(tickIntervalMs) + 1000;
}

const char* HoldText(HoldReason reason) {
    switch (reason) {
        case HoldReason::None:
            return "";
        case HoldReason::LinkLost:
            return "Spojeni bylo preruseno, dal tlacitkem Pauza";
        case HoldReason::PortClosed:
            return "Port byl zavreny, dal tlacitkem Pauza";
        case HoldReason::Continuation:
            return "Pokracovani preruseneho behu, dal tlacitkem Pauza";
        case HoldReason::JournalFailed:
            // Why it cannot be written is the journal's own red field, beside this one.
            return "Zurnal behu nelze zapsat; dal tlacitkem Pauza bez moznosti navazani";
        case HoldReason::FirstPiece:
            return "Prvni kus: zkontrolujte delku a odizolovani, dal tlacitkem Pauza";
    }
    return "";
}

const char* RunPhaseName(RunPhase phase) {
    switch (phase) {
        case RunPhase::Stoji:
            return "Stoji";
        case RunPhase::Bezi:
            return "Bezi";
        case RunPhase::Pauza:
            return "Pauza";
        case RunPhase::Hotovo:
            return "Hotovo";
        case RunPhase::Restart:
            return "Restart";
        case RunPhase::Drzeno:
            return "Drzeno";
        case RunPhase::CekaNaPort:
            return "Ceka na port";
        case RunPhase::Prazdna:
            return "Prazdna uloha";
        case RunPhase::CekaNaMotory:
            return "Ceka na motory";
    }
    return "";
}

std::string FormatRunTime(std::int64_t milliseconds) {
    const std::int64_t seconds = milliseconds < 0 ? 0 : milliseconds / 1000;
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    return text;
}

std::string JoinStatus(const std::vector<StatusField>& fields, std::string_view alarmMark) {
    std::string line;
    for (const StatusField& field : fields) {
        if (&field != &fields.front())
            line += kStatusSeparator;
        if (field.alarm)
            line += alarmMark;
        line += field.text;
    }
    return line;
}

}  // namespace tarkelo
