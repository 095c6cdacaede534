#pragma once

#include <memory>
#include <string>

#include "telemetry/telemetry_settings.h"

namespace tarkelo {

// Publishes one machine's state to an MQTT broker from a thread of its own, so that nothing the
// network does reaches the caller: the name look-up, the connection, the TLS handshake, a broker
// that stops answering and the reconnects (see ReconnectBackoff) all happen there.
//
// Topics: <Tema>/<Stroj>/status, the latest state message, retained, at most four a second (see
// PublishPacer), sent again after each new connection; <Tema>/<Stroj>/online, retained "true"
// while connected, "false" as the last will and at a clean close. Nothing is subscribed to: the
// broker cannot send the program anything.
class MqttPublisher {
  public:
    // Starts connecting at once; `settings.enabled` and no `settings.problem`.
    explicit MqttPublisher(TelemetrySettings settings);
    // A clean close: "false" on the online topic, then the disconnection. It waits for that at
    // most about two seconds; a worker still stuck beyond that (a name look-up that hangs) is
    // left to end on its own.
    ~MqttPublisher();
    MqttPublisher(const MqttPublisher&) = delete;
    MqttPublisher& operator=(const MqttPublisher&) = delete;

    // Hands the latest state message over; never waits for the network. A message not yet sent
    // is replaced.
    void Publish(std::string message);
    // What stands in the way, for the status line ("MQTT: broker odmitl jmeno nebo heslo"); empty
    // while connected, and before the first try has ended.
    std::string Problem() const;
    // Whether the broker has accepted the connection and it has not been lost since.
    bool Connected() const;

    struct Shared;

  private:
    std::shared_ptr<Shared> shared_;
};

}  // namespace tarkelo
