/*
 * Joins the status line to the broker: the settings decide once whether a publisher exists, Update
 * feeds it one JSON message per call, and Notice passes on its problem or the settings' own.
 */
#include "telemetry/status_telemetry.h"

#include <cstdlib>

#include "core/version.h"
#include "telemetry/mqtt_publisher.h"
#include "telemetry/status_snapshot.h"

namespace tarkelo {

std::unique_ptr<StatusTelemetry> StatusTelemetry::FromSettingsFile(
    const std::string& settingsPath) {
    TelemetrySettings settings = LoadTelemetrySettings(
        settingsPath, HostName(), [](const char* name) { return std::getenv(name); });
    // Settings with a problem still give an object, only without a publisher, so that Notice can
    // show the problem.
    if (!settings.enabled)
        return nullptr;
    return std::make_unique<StatusTelemetry>(std::move(settings));
}

StatusTelemetry::StatusTelemetry(TelemetrySettings settings)
    : machine_(settings.machine), settingsProblem_(settings.problem) {
    if (settingsProblem_.empty())
        publisher_ = std::make_unique<MqttPublisher>(std::move(settings));
}

// Defined here because unique_ptr needs the complete MqttPublisher to delete it.
StatusTelemetry::~StatusTelemetry() = default;

void StatusTelemetry::Update(const std::vector<StatusField>& fields, const MotorStateTable& motors,
                             std::int64_t pieces, const std::string& jobFile) {
    if (publisher_) {
        publisher_->Publish(
            StatusJson(GatherSnapshot(fields, motors, pieces, jobFile), machine_, kVersion));
    }
}

std::string StatusTelemetry::Notice() const {
    return publisher_ ? publisher_->Problem() : settingsProblem_;
}

}  // namespace tarkelo
