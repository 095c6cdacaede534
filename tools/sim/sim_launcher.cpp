/*
 * Runs the simulator as a child process. Start launches it and returns an empty string once it has
 * announced its link, or else a message saying what went wrong. Stop asks it to end and tells
 * whether it left normally with status 0; the destructor calls Stop as well.
 */
#include "tools/sim/sim_launcher.h"

#include <utility>

namespace tarkelo {

namespace {

// Applies to each wait separately, so Stop can take up to 10 s: 5 after terminate and 5 more after
// kill.
constexpr int kStepTimeoutMs = 5000;

}  // namespace

SimulatorProcess::SimulatorProcess(std::string linkPath, QStringList options, std::string tracePath,
                                   QString program)
    : linkPath_(std::move(linkPath)),
      options_(std::move(options)),
      tracePath_(std::move(tracePath)),
      program_(program.isEmpty() ? QStringLiteral(TARKELO_SIM_PATH) : std::move(program)) {
    // The simulator's messages on stderr pass straight through, while its stdout stays readable
    // here for the link line.
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

SimulatorProcess::~SimulatorProcess() {
    Stop();
}

std::string SimulatorProcess::Start() {
    QStringList arguments = options_;
    arguments << "--link" << QString::fromStdString(linkPath_);
    if (!tracePath_.empty()) {
        arguments << "--trace" << QString::fromStdString(tracePath_);
    }
    process_.start(program_, arguments);
    if (!process_.waitForStarted(kStepTimeoutMs)) {
        return "tarkelo-sim did not start: " + process_.errorString().toStdString();
    }
    // The simulator prints the link's path once the pseudo-terminal is ready.
    while (!process_.canReadLine()) {
        if (!process_.waitForReadyRead(kStepTimeoutMs)) {
            return "tarkelo-sim made no link " + linkPath_;
        }
    }
    const std::string line = process_.readLine().trimmed().toStdString();
    if (line != linkPath_) {
        return "tarkelo-sim printed \"" + line + "\" for the link " + linkPath_;
    }
    return {};
}

bool SimulatorProcess::Stop() {
    // A process that is not running counts as stopped, whatever its exit status, so the destructor
    // can follow an explicit Stop.
    if (process_.state() == QProcess::NotRunning) {
        return true;
    }
    // On Unix this sends SIGTERM, which lets the simulator remove its link; kill gives it no such
    // chance.
    process_.terminate();
    if (!process_.waitForFinished(kStepTimeoutMs)) {
        process_.kill();
        process_.waitForFinished(kStepTimeoutMs);
        return false;
    }
    return process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == 0;
}

}  // namespace tarkelo
