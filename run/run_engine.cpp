#include "run/run_engine.h"

#include <string>
#include <utility>

namespace tarkelo {

RunEngine::RunEngine(SequencerControls& controls, ByteChannel& port, TrafficLog& log,
                     NumberFormat format, RunStatus::Clock clock)
    : controls_(controls),
      format_(format),
      status_(std::move(clock)),
      protocol_(link_, port, log),
      sequencer_(controls, state_, values_, link_, port, protocol_, format_, events_) {
    events_.listeners.push_back(&status_);
    protocol_.OnReply = [this] {
        events_.ReplyReceived(link_.ReplyMotor, link_.MotorStates[link_.ReplyMotor]);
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

std::optional<std::string> RunEngine::Continue(const RunPosition& position) {
    auto refused = sequencer_.Continue(position);
    if (!refused)
        status_.SetPassesThisRun(position.passesDone);
    return refused;
}

void RunEngine::SetTickPosition(int position) {
    SetTickInterval(tick_period::Milliseconds(position));
    controls_.SetTickLabel(std::to_string(tickIntervalMs_) + " ms");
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
    events_.PortOpened();
}
void RunEngine::PortClosed(bool deviceGone) {
    events_.PortClosed(deviceGone);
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
    tarkelo::RecomputeParameters(controls_, values_, format_);
}

std::vector<StatusField> RunEngine::StatusFields(bool portOpen) const {
    RunSnapshot snapshot;
    snapshot.startEnabled = controls_.StartEnabled();
    snapshot.paused = state_.Paused;
    snapshot.selection = controls_.Selection();
    snapshot.lines = controls_.RunningCount();
    snapshot.loopCount = state_.LoopCount;
    snapshot.portOpen = portOpen;
    snapshot.tickIntervalMs = tickIntervalMs_;
    snapshot.held = state_.Held;
    snapshot.stopWaiting = link_.PendingCommand == kStopCommand;
    return status_.Fields(snapshot, format_.decimalSeparator);
}

// ---- Broadcast ----

void RunEngine::Broadcast::RunStarted(const LoopSpan& loop, std::int32_t cycles) {
    for (RunEvents* l : listeners) l->RunStarted(loop, cycles);
}
void RunEngine::Broadcast::LineAdvanced() {
    for (RunEvents* l : listeners) l->LineAdvanced();
}
void RunEngine::Broadcast::PassCompleted() {
    for (RunEvents* l : listeners) l->PassCompleted();
}
void RunEngine::Broadcast::RunFinished() {
    for (RunEvents* l : listeners) l->RunFinished();
}
void RunEngine::Broadcast::PausePressed(bool paused) {
    for (RunEvents* l : listeners) l->PausePressed(paused);
}
void RunEngine::Broadcast::RestartPressed() {
    for (RunEvents* l : listeners) l->RestartPressed();
}
void RunEngine::Broadcast::StopPressed() {
    for (RunEvents* l : listeners) l->StopPressed();
}
void RunEngine::Broadcast::DalPressed() {
    for (RunEvents* l : listeners) l->DalPressed();
}
void RunEngine::Broadcast::RunHeld(HoldReason reason) {
    for (RunEvents* l : listeners) l->RunHeld(reason);
}
void RunEngine::Broadcast::CommandWritten(std::string_view command) {
    for (RunEvents* l : listeners) l->CommandWritten(command);
}
void RunEngine::Broadcast::PortOpened() {
    for (RunEvents* l : listeners) l->PortOpened();
}
void RunEngine::Broadcast::PortClosed(bool deviceGone) {
    for (RunEvents* l : listeners) l->PortClosed(deviceGone);
}
void RunEngine::Broadcast::ReplyReceived(int motor, MotorStatus status) {
    for (RunEvents* l : listeners) l->ReplyReceived(motor, status);
}

}  // namespace tarkelo
