/*
 * Runs a job through the run engine without a window, on a clock that moves only when a tick is
 * run, and prints what happened as text lines. SetUp fills the controls from settings, options and
 * the job, then starts, resumes or leaves the run waiting; it must come before the first Tick.
 * Each Tick advances the clock, lets the engine work and plays the scenario actions due in that
 * tick, either inside it or after it. Actions reach the engine through the same controls and
 * buttons a user would have, and the port's state is passed on only when it changes.
 * PrintFinalBlock writes the end state.
 */
#include "tools/dryrun/dry_run.h"

#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "core/error.h"
#include "core/file_content.h"
#include "core/file_trust.h"
#include "job/job_file.h"
#include "run/run_journal.h"
#include "run/run_status.h"
#include "settings/regional_format.h"
#include "settings/settings.h"
#include "tools/dryrun/escapes.h"
#include "tools/dryrun/field_names.h"

namespace tarkelo::dryrun {

DryRun::DryRun(const Options& options, std::vector<ScenarioAction> actions, ByteChannel& port,
               std::FILE* out)
    : options_(options),
      actions_(std::move(actions)),
      out_(out),
      channel_(port, out, tick_),
      engine_(controls_, channel_, log_,
              options.separator ? NumberFormat{*options.separator} : RegionalNumberFormat(),
              // Virtual time: the tick periods so far. Bytes a real port hands over between two
              // ticks count at the next tick's step 3, where the simulated controller's answers
              // arrive.
              [this] { return virtualMs_ + (bytesBetweenTicks_ ? engine_.TickInterval() : 0); }) {
    controls_.onTrackBarChange = [this](int position) { engine_.SetTickPosition(position); };
    if (!options.journalPath.empty()) {
        journal_ = std::make_unique<RunJournal>(options.journalPath, engine_);
        journal_->SetJobFile(options.jobFile);
        engine_.AddListener(*journal_);
    }
}

// Later steps override earlier ones: settings file, then options, then field texts, then the job.
// False means the run can't begin, with the reason on stderr; an Error caught by Guarded is only
// printed as an #error line, and the setup goes on.
bool DryRun::SetUp() {
    // The files the window would keep go by its rule (core/file_trust.h): a planted one stops the
    // run before anything of it is read or written.
    for (const std::string* path :
         {&options_.settingsPath, &options_.journalPath, &options_.resumePath}) {
        if (path->empty())
            continue;
        if (Result<void, FileError> trusted = CheckFileTrust(*path); !trusted) {
            std::cerr << trusted.error().text << "\n";
            return false;
        }
    }
    if (!options_.settingsPath.empty()) {
        Guarded([&] {
            LoadWindowSettings(controls_, options_.settingsPath);
            if (LoadNotesSkipped(options_.settingsPath))
                engine_.SetNotesSkipped(true);
        });
    }
    if (options_.notesSkipped)
        engine_.SetNotesSkipped(true);
    if (options_.intervalMs) {
        engine_.SetTickInterval(*options_.intervalMs);
    }
    // The article's texts go in first, so a field named in both lists ends with the value from
    // `sets`.
    for (const auto& sets : {&options_.articleSets, &options_.sets}) {
        for (const auto& [field, text] : *sets) controls_.SetFieldText(field, text);
    }
    try {
        controls_.SetEditorText(options_.jobText ? *options_.jobText
                                                 : LoadJobFile(options_.jobFile));
    } catch (const Error& e) {
        std::cerr << e.what() << "\n";
        return false;
    }
    // Comes after all the field texts are in, so the engine computes from their final values.
    Guarded([&] { engine_.RecomputeParameters(); });
    // The engine has to learn of an already open port before the run is resumed or started below.
    ObserveLink();
    // Resuming takes precedence: with a resume path, neither `noStart` nor the Start button is
    // looked at.
    if (!options_.resumePath.empty())
        return Resume();
    if (!options_.noStart) {
        Press("Start");
    }
    return true;
}

bool DryRun::Resume() {
    FileError error;
    const std::optional<std::string> text = ReadRegularFile(options_.resumePath, error);
    if (!text) {
        std::cerr << options_.resumePath << ": " << error.text << "\n";
        return false;
    }
    const Result<JournalRecord> record = ParseJournal(*text);
    if (!record) {
        std::cerr << options_.resumePath << ": " << record.error() << "\n";
        return false;
    }
    // A journal can be well formed and still hold no position, when its run has ended; the ending
    // is named in the message.
    if (!record->position) {
        std::cerr << options_.resumePath
                  << ": no run to continue (it ended: " << EndingName(record->end) << ")\n";
        return false;
    }
    // The count is restored before the run continues, so pieces finished from here on add to the
    // old total.
    engine_.Pieces().Set(record->pieces);
    if (const Result<void> continued = engine_.Continue(*record->position); !continued) {
        std::cerr << options_.resumePath << ": " << continued.error() << "\n";
        return false;
    }
    return true;
}

void DryRun::Tick(const std::function<void()>& delivered) {
    ++tick_;
    // Uses the interval in force before this tick's actions. If an action in tick 3 changes 20 ms
    // to 50 ms, ticks 1 to 3 bring the clock to 60 and tick 4 to 110.
    virtualMs_ += engine_.TickInterval();
    inTick_ = true;
    // Stands in for the window's event loop: when the engine lets waiting events run, the caller's
    // delivery comes first, then the scenario's actions, then the port's state as both left it.
    controls_.onProcessWaitingEvents = [&] {
        if (delivered)
            delivered();
        RunActions(/*afterTick=*/false);
        ObserveLink();
    };
    try {
        engine_.Tick();
    } catch (const WriteFailed&) {
        // Its line has been printed; the tick ends here.
    } catch (const Error& e) {
        PrintLine(out_, "#error " + std::to_string(tick_) + "\t" + Escape(e.what()));
    }
    // The callback holds references to this call's arguments, so it must not outlive the call.
    controls_.onProcessWaitingEvents = nullptr;
    inTick_ = false;
    // The port as those actions left it counts at once; without them the tick's step 3 sees it.
    if (RunActions(/*afterTick=*/true))
        ObserveLink();
}

// Plays the actions due now and tells whether there were any. The list must be ordered by tick,
// with a tick's inside actions ahead of its after-tick ones: only the front action is compared,
// and one whose turn has passed would hold back all later ones and keep Finished false.
bool DryRun::RunActions(bool afterTick) {
    bool ran = false;
    while (nextAction_ < actions_.size() && actions_[nextAction_].tick == tick_ &&
           actions_[nextAction_].afterTick == afterTick) {
        // The index moves on before the action runs, so an action that throws is not played twice.
        RunAction(actions_[nextAction_++]);
        ran = true;
    }
    return ran;
}

// With the clock at 60 and an interval of 20, bytes arriving between ticks are stamped 80, the
// time of the coming tick; inside a tick the clock has already advanced and is used as it is.
void DryRun::BytesArrived(int count) {
    bytesBetweenTicks_ = !inTick_;
    engine_.BytesArrived(count);
    bytesBetweenTicks_ = false;
}

// An idle engine is not enough: a command still waiting to be sent, or a scenario action still to
// come, keeps the run going.
bool DryRun::Finished() const {
    return controls_.StartEnabled() && controls_.Selection() == -1 &&
           engine_.Link().PendingCommand.empty() && nextAction_ == actions_.size();
}

// Reports changes only, so calling it repeatedly with the port unchanged tells the engine nothing
// new.
void DryRun::ObserveLink() {
    if (channel_.Connected() != portSeenOpen_) {
        portSeenOpen_ = channel_.Connected();
        // The dry run's port only closes when it is lost.
        if (portSeenOpen_)
            engine_.PortOpened();
        else
            engine_.PortClosed(/*deviceGone=*/true);
    }
}

void DryRun::RunAction(const ScenarioAction& action) {
    using Kind = ScenarioAction::Kind;
    switch (action.kind) {
        case Kind::Press:
            Press(action.name);
            break;
        case Kind::Rx:
            // Bytes for a closed port are dropped, not kept until it opens.
            if (channel_.Connected() && !action.text.empty() && onReceive) {
                Guarded([&] { onReceive(action.text); });
            }
            break;
        case Kind::Set:
            // The name must be one SettableField knows, as its result is dereferenced without a
            // test.
            controls_.SetFieldText(*SettableField(action.name), action.text);
            break;
        case Kind::Select:
            controls_.SetSelection(action.index);
            break;
        case Kind::Port:
            if (onPortAction)
                onPortAction(action.name == "open");
            break;
        case Kind::FailWrite:
            channel_.FailNextWrite();
            break;
        case Kind::Interval:
            engine_.SetTickInterval(action.index);
            break;
        case Kind::Motor:
            if (onMotorAnswer)
                onMotorAnswer(action.index, action.name);
            break;
    }
}

// Restart, STOP and Dal have no enabled check here; a name that matches no button does nothing.
void DryRun::Press(const std::string& button) {
    // A disabled button does not react.
    if (button == "Start") {
        if (controls_.StartEnabled())
            Guarded([&] { engine_.Start(); });
    } else if (button == "Pauza") {
        if (controls_.PauseEnabled())
            Guarded([&] { engine_.TogglePause(); });
    } else if (button == "Restart") {
        Guarded([&] { engine_.Restart(); });
    } else if (button == "STOP") {
        Guarded([&] { engine_.Stop(); });
    } else if (button == "Dal") {
        Guarded([&] { engine_.ForceStep(); });
    }
}

// Keeps a handler's Error from ending the dry run: it becomes an #error line with the tick number.
// WriteFailed prints nothing more, and other exception types pass through to the caller.
void DryRun::Guarded(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const WriteFailed&) {
    } catch (const Error& e) {
        PrintLine(out_, "#error " + std::to_string(tick_) + "\t" + Escape(e.what()));
    }
}

void DryRun::PrintFinalBlock(bool finished) {
    // Values are escaped so that each key keeps to a single line, in the form #ticks=12.
    auto line = [&](const std::string& key, const std::string& value) {
        PrintLine(out_, "#" + key + "=" + Escape(value));
    };
    line("ticks", std::to_string(tick_));
    line("finished", finished ? "1" : "0");
    line("CurrentLine", std::to_string(controls_.Selection()));
    line("LoopCount", std::to_string(engine_.State().LoopCount));
    line("Paused", engine_.State().Paused ? "1" : "0");
    for (const Field field : {Field::Edit4, Field::Edit6, Field::Editc, Field::Editd}) {
        line(std::string(InfoOf(field).name), controls_.FieldText(field));
    }
    line("Interval", std::to_string(engine_.TickInterval()));
    std::string motors;
    for (int motor = 1; motor <= 3; ++motor) {
        if (motor > 1)
            motors += ",";
        motors += MotorStatusName(engine_.Link().MotorStates[motor]);
    }
    line("motors", motors);
    // The port as the last tick saw it: a port run closes its port before this block.
    std::vector<StatusField> status = engine_.StatusFields(portSeenOpen_);
    // The window's red field for a tick shorter than the line lets the motors answer.
    if (options_.baud > 0) {
        // An empty text means the interval is long enough for this baud rate, and no field is
        // added.
        if (std::string limit = TickTooShortText(engine_.TickInterval(), options_.baud);
            !limit.empty())
            status.push_back({std::move(limit), true});
    }
    line("status", JoinStatus(status, "!"));
    line("pieces", std::to_string(engine_.Pieces().Get()));
    for (int i = 0; i < controls_.RunningCount(); ++i) {
        line("list[" + std::to_string(i) + "]", controls_.RunningLine(i));
    }
}

}  // namespace tarkelo::dryrun
