/*
 * Wires one run together and passes ticks, button presses and port events on to the sequencer or
 * the protocol. Both work on the same link state, while the sequencer also shares its flags and
 * the parameter values with the engine. Events go out through one listener list, and the status
 * view is gathered on request from the controls, the flags and the link.
 */
#include "run/run_engine.h"

#include <string>
#include <utility>

namespace tarkelo {

RunEngine::RunEngine(SequencerControls& controls, ByteChannel& port, TrafficLog& log,
                     NumberFormat format, RunStatus::Clock clock)
    : controls_(controls),
      format_(format),
      status_(std::move(clock), pieces_),
      protocol_(link_, port, log),
      sequencer_(controls, state_, values_, link_, port, protocol_, format_, events_) {
    // Added before any outside listener can be, so the status is already up to date when later
    // ones hear the same event.
    events_.Add(status_);
    protocol_.OnReply = [this] {
        // Motor and status are read from the link state when the reply is reported, so the
        // protocol must have stored both before it calls OnReply.
        events_.Notify(&RunEvents::ReplyReceived, link_.ReplyMotor,
                       link_.MotorStates[link_.ReplyMotor]);
    };
}

void RunEngine::Tick() {
    sequencer_.Tick();
}

void RunEngine::Start() {
    sequencer_.Start();
}
void RunEngine::TogglePause() {
    sequencer_.TogglePause();
}
void RunEngine::Restart() {
    sequencer_.Restart();
}
void RunEngine::Stop() {
    sequencer_.Stop();
}
void RunEngine::ForceStep() {
    sequencer_.ForceStep();
}

Result<void> RunEngine::Continue(const RunPosition& position) {
    return sequencer_.Continue(position);
}

void RunEngine::SetTickPosition(int position) {
    SetTickInterval(tick_period::Milliseconds(position));
    // The caption is made from the stored period, so it must follow SetTickInterval or it would
    // show the previous one.
    controls_.SetTickLabel(tick_period::Caption(tickIntervalMs_));
}

void RunEngine::SetTickInterval(int milliseconds) {
    tickIntervalMs_ = milliseconds;
    status_.TickIntervalChanged(milliseconds);
    controls_.SetTickInterval(milliseconds);
}

void RunEngine::BytesArrived(int count) {
    protocol_.BytesArrived(count);
}
void RunEngine::AssembleReply(std::string_view chunk) {
    protocol_.AssembleReply(chunk);
}
void RunEngine::PortOpened() {
    events_.Notify(&RunEvents::PortOpened);
}
void RunEngine::PortClosed(bool deviceGone) {
    // Listeners hear of the closed port before the sequencer reacts to the loss.
    events_.Notify(&RunEvents::PortClosed, deviceGone);
    sequencer_.PortLost();
}

void RunEngine::ResetLink() {
    link_.PollMotor = 1;
    link_.MotorStates.SetAll(MotorStatus::TimeOut);
    link_.RxBuffer.clear();
}

void RunEngine::JobReplaced() {
    // A run that stands (nothing selected, "Start" enabled) is forgotten by the status line; a
    // paused or held run goes on from its running list and is still what the status describes.
    if (controls_.StartEnabled() && controls_.Selection() == -1)
        status_.ForgetRun();
}

void RunEngine::RecomputeParameters() {
    // The qualified name picks the free function; unqualified, the member of the same name would
    // hide it.
    tarkelo::RecomputeParameters(controls_, values_, format_);
}

RunView RunEngine::View(bool portOpen) const {
    RunSnapshot snapshot;
    snapshot.startEnabled = controls_.StartEnabled();
    snapshot.paused = state_.Paused;
    snapshot.selection = controls_.Selection();
    snapshot.lines = controls_.RunningCount();
    snapshot.loopCount = state_.LoopCount;
    snapshot.portOpen = portOpen;
    snapshot.tickIntervalMs = tickIntervalMs_;
    snapshot.held = state_.Held;
    // True only while the stop command is the pending one.
    snapshot.stopWaiting = link_.PendingCommand == kStopCommand;
    snapshot.passesDone = state_.PassesDone;
    snapshot.chosenCommand = sequencer_.ChosenCommand();
    return status_.View(snapshot, format_.decimalSeparator);
}

std::vector<StatusField> RunEngine::StatusFields(bool portOpen) const {
    return StatusFieldsOf(View(portOpen));
}

}  // namespace tarkelo
