#include "tools/dryrun/dry_run.h"

#include <iostream>

#include "core/error.h"
#include "job/job_file.h"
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
      format_{options.separator ? NumberFormat{*options.separator} : RegionalNumberFormat()},
      channel_(port, out, tick_),
      protocol_(link_, channel_, log_),
      sequencer_(controls_, state_, values_, link_, channel_, protocol_, format_),
      // Virtual time: the tick count times the tick period.
      status_([this] { return tick_ * controls_.TickInterval(); }) {
    sequencer_.SetEvents(&status_);
    controls_.onTrackBarChange = [this](int position) { sequencer_.TrackBar1Change(position); };
}

bool DryRun::SetUp() {
    if (!options_.settingsPath.empty()) {
        Guarded([&] { LoadWindowSettings(controls_, options_.settingsPath); });
    }
    if (options_.intervalMs) {
        controls_.SetTickInterval(*options_.intervalMs);
    }
    for (const auto& [field, text] : options_.sets) {
        controls_.SetFieldText(field, text);
    }
    try {
        controls_.SetEditorText(LoadJobFile(options_.jobFile));
    } catch (const Error& e) {
        std::cerr << e.what() << "\n";
        return false;
    }
    Guarded([&] { RecomputeParameters(controls_, values_, format_); });
    ObserveLink();
    if (!options_.noStart) {
        Press("Start");
    }
    return true;
}

void DryRun::Tick(const std::function<void()>& delivered) {
    ++tick_;
    controls_.onProcessWaitingEvents = [&] {
        if (delivered)
            delivered();
        while (nextAction_ < actions_.size() && actions_[nextAction_].tick == tick_) {
            RunAction(actions_[nextAction_++]);
        }
        ObserveLink();
    };
    try {
        sequencer_.Timer2Timer();
    } catch (const WriteFailed&) {
        // Its line has been printed; the tick ends here.
    } catch (const Error& e) {
        PrintLine(out_, "#error " + std::to_string(tick_) + "\t" + Escape(e.what()));
    }
    controls_.onProcessWaitingEvents = nullptr;
}

bool DryRun::Finished() const {
    return controls_.StartEnabled() && controls_.Selection() == -1 &&
           link_.PendingCommand.empty() && nextAction_ == actions_.size();
}

void DryRun::ObserveLink() {
    if (channel_.Connected() != portSeenOpen_) {
        portSeenOpen_ = channel_.Connected();
        // The dry run's port only closes when it is lost.
        if (portSeenOpen_)
            status_.PortOpened();
        else
            status_.PortClosed(/*deviceGone=*/true);
    }
    if (link_.Replies != repliesSeen_) {
        repliesSeen_ = link_.Replies;
        status_.ReplyReceived();
    }
}

void DryRun::RunAction(const ScenarioAction& action) {
    using Kind = ScenarioAction::Kind;
    switch (action.kind) {
        case Kind::Press:
            Press(action.name);
            break;
        case Kind::Rx:
            if (channel_.Connected() && !action.text.empty() && onReceive) {
                Guarded([&] { onReceive(action.text); });
            }
            break;
        case Kind::Set:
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
    }
}

void DryRun::Press(const std::string& button) {
    // A disabled button does not react.
    if (button == "Start") {
        if (controls_.StartEnabled())
            Guarded([&] { sequencer_.Button4Click(); });
    } else if (button == "Pauza") {
        if (controls_.PauseEnabled())
            Guarded([&] { sequencer_.Button5Click(); });
    } else if (button == "Restart") {
        Guarded([&] { sequencer_.Button6Click(); });
    } else if (button == "STOP") {
        Guarded([&] { sequencer_.Button7Click(); });
    } else if (button == "Dal") {
        Guarded([&] { sequencer_.Button8Click(); });
    }
}

void DryRun::Guarded(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const WriteFailed&) {
    } catch (const Error& e) {
        PrintLine(out_, "#error " + std::to_string(tick_) + "\t" + Escape(e.what()));
    }
}

void DryRun::PrintFinalBlock(bool finished) {
    auto line = [&](const std::string& key, const std::string& value) {
        PrintLine(out_, "#" + key + "=" + Escape(value));
    };
    line("ticks", std::to_string(tick_));
    line("finished", finished ? "1" : "0");
    line("CurrentLine", std::to_string(controls_.Selection()));
    line("LoopCount", std::to_string(state_.LoopCount));
    line("Paused", state_.Paused ? "1" : "0");
    for (const Field field : {Field::Edit4, Field::Edit6, Field::Editc, Field::Editd}) {
        line(std::string(InfoOf(field).name), controls_.FieldText(field));
    }
    line("Interval", std::to_string(controls_.TickInterval()));
    std::string motors;
    for (int motor = 1; motor <= 3; ++motor) {
        if (motor > 1)
            motors += ",";
        motors += MotorStatusName(link_.MotorStates[motor]);
    }
    line("motors", motors);
    // The port as the last tick saw it: a port run closes its port before this block.
    const RunSnapshot snapshot{controls_.StartEnabled(), state_.Paused,    controls_.Selection(),
                               controls_.RunningCount(), state_.LoopCount, portSeenOpen_,
                               controls_.TickInterval()};
    line("status", JoinStatus(status_.Fields(snapshot, format_.decimalSeparator), "!"));
    for (int i = 0; i < controls_.RunningCount(); ++i) {
        line("list[" + std::to_string(i) + "]", controls_.RunningLine(i));
    }
}

}  // namespace tarkelo::dryrun
