#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "link/motor_status.h"
#include "run/problem_sink.h"
#include "run/run_view.h"
#include "telemetry/telemetry_settings.h"

namespace tarkelo {

class MqttPublisher;

// The window's side of publishing: the settings read once at start-up, the run's view handed over
// with each drawing of the status line, and what stands in the way of publishing, told to
// `problem` when it changes (an empty text once it works again; the settings' notice, such as
// the password going unencrypted, while nothing stands in the way).
class StatusTelemetry {
  public:
    // Nothing when [MQTT] names no server. The password from kPasswordVariable in the program's
    // environment when no HesloSoubor is named.
    static std::unique_ptr<StatusTelemetry> FromSettingsFile(const std::string& settingsPath,
                                                             ProblemSink problem);

    StatusTelemetry(TelemetrySettings settings, ProblemSink problem);
    ~StatusTelemetry();  // the clean close: "false" on the online topic

    // The run as the status line draws it now, with the rest of the state message; never waits.
    // Then tells `problem` when what stands in the way of publishing changed.
    void Update(const RunView& view, const MotorStateTable& motors, const std::string& jobFile);

  private:
    std::string machine_;
    std::string settingsProblem_;
    std::string notice_;  // the settings' warning, told while publishing works
    ProblemSink problem_;
    std::string told_;                          // what `problem_` was told last
    std::unique_ptr<MqttPublisher> publisher_;  // none when the settings cannot be used
};

}  // namespace tarkelo
