#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "link/motor_status.h"
#include "run/run_status.h"
#include "telemetry/telemetry_settings.h"

namespace tarkelo {

class MqttPublisher;

// The window's side of publishing: the settings read once at start-up, the state handed over
// with each drawing of the status line, and what the status line says about the broker.
class StatusTelemetry {
  public:
    // Nothing when [MQTT] names no server. The password from kPasswordVariable in the program's
    // environment when no HesloSoubor is named.
    static std::unique_ptr<StatusTelemetry> FromSettingsFile(const std::string& settingsPath);

    explicit StatusTelemetry(TelemetrySettings settings);
    ~StatusTelemetry();  // the clean close: "false" on the online topic

    // The status line's fields as drawn now, with the rest of the state message; never waits.
    void Update(const std::vector<StatusField>& fields, const MotorStateTable& motors,
                std::int64_t pieces, const std::string& jobFile);
    // One line for the status line, in red, while publishing does not work; empty while it does.
    std::string Notice() const;

  private:
    std::string machine_;
    std::string settingsProblem_;
    std::unique_ptr<MqttPublisher> publisher_;  // none when the settings cannot be used
};

}  // namespace tarkelo
