#pragma once

#include <functional>
#include <memory>
#include <string>

#include "core/result.h"
#include "telemetry/telemetry_settings.h"

namespace tarkelo {

// Finds the broker's address, or says why not in the operator's words. It may block for as long
// as the resolver likes; the publisher calls it on its own thread only.
using NameLookUp = std::function<Result<void>(const std::string& host)>;

// The system's resolver: "MQTT: server HOST nenalezen" for a name that does not exist, "MQTT:
// adresu serveru HOST se nepodarilo zjistit (...)" when the resolver could not tell.
Result<void> LookUpName(const std::string& host);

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
    // Starts connecting at once; `settings.enabled` and no `settings.problem`. `lookUp` is asked
    // for the broker's address before each try.
    explicit MqttPublisher(TelemetrySettings settings, NameLookUp lookUp = LookUpName);
    // A clean close: "false" on the online topic, then the disconnection. It waits for that at
    // most about two seconds, and only while connected or between tries: a worker in a name
    // look-up (which nothing can interrupt) has nothing to close and is not waited for at all; it
    // ends on its own once the look-up returns.
    ~MqttPublisher();
    MqttPublisher(const MqttPublisher&) = delete;
    MqttPublisher& operator=(const MqttPublisher&) = delete;

    // Hands the latest state message over; never waits for the network. A message not yet sent
    // is replaced.
    void Publish(std::string message);
    // What stands in the way, for the status line ("MQTT: broker odmitl jmeno nebo heslo"); empty
    // while connected, and before the first try has ended, unless the name look-up of that try
    // has taken more than three seconds ("MQTT: adresu serveru HOST se nedari zjistit").
    std::string Problem() const;
    // Whether the broker has accepted the connection and it has not been lost since.
    bool Connected() const;

    struct Shared;

  private:
    std::shared_ptr<Shared> shared_;
};

}  // namespace tarkelo
