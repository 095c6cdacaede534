/*
 * Joins the settings, the snapshot and the publisher: the constructor starts a publisher only if
 * the settings have no problem, and each Update hands it the newest state, then reports a changed
 * problem or notice. With unusable settings Update publishes nothing but still reports why.
 */
#include "telemetry/status_telemetry.h"

#include <cstdlib>

#include "core/version.h"
#include "telemetry/mqtt_publisher.h"
#include "telemetry/status_snapshot.h"

namespace tarkelo {

std::unique_ptr<StatusTelemetry> StatusTelemetry::FromSettingsFile(const std::string& settingsPath,
                                                                   ProblemSink problem) {
    TelemetrySettings settings = LoadTelemetrySettings(
        settingsPath, HostName(), [](const char* name) { return std::getenv(name); });
    if (!settings.enabled)
        return nullptr;
    return std::make_unique<StatusTelemetry>(std::move(settings), std::move(problem));
}

StatusTelemetry::StatusTelemetry(TelemetrySettings settings, ProblemSink problem)
    : machine_(settings.machine),
      settingsProblem_(settings.problem),
      notice_(settings.notice),
      problem_(std::move(problem)) {
    // The initialisers above copy from the settings, so they can be moved away only here.
    if (settingsProblem_.empty())
        publisher_ = std::make_unique<MqttPublisher>(std::move(settings));
}

StatusTelemetry::~StatusTelemetry() = default;

void StatusTelemetry::Update(const RunView& view, const MotorStateTable& motors,
                             const std::string& jobFile) {
    if (publisher_)
        publisher_->Publish(StatusJson(GatherSnapshot(view, motors, jobFile), machine_, kVersion));
    std::string problem = publisher_ ? publisher_->Problem() : settingsProblem_;
    // What stands in the way comes first; the warning stays while nothing does.
    if (problem.empty())
        problem = notice_;
    // The remembered text starts empty, so a first Update with nothing to say makes no call; later
    // an empty text is passed on, which clears the previous one.
    if (problem != told_) {
        told_ = problem;
        if (problem_)
            problem_(std::move(problem));
    }
}

}  // namespace tarkelo
