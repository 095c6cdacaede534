#pragma once

#include <functional>
#include <string>

namespace tarkelo {

// Where and how the run's state is published, from Setup.ini's [MQTT] section. Publishing is off
// unless `Server=` names a host.
struct TelemetrySettings {
    bool enabled = false;
    std::string host;
    int port = 1883;
    std::string topic = "tarkelo";  // the topics' first level
    std::string machine;            // the second level: this machine's name
    bool tls = false;
    std::string caFile;
    std::string user;
    std::string password;  // never stored in Setup.ini, never shown
    // Why publishing cannot start (a password file others may read, a port that is no number),
    // in the operator's words; empty when it can.
    std::string problem;
};

// The environment variable that holds the password when [MQTT] names no HesloSoubor.
inline constexpr const char* kPasswordVariable = "TARKELO_MQTT_HESLO";

// Reads [MQTT] of the settings file at `path` by the private-profile rules: Server, Port (1883,
// 8883 with TLS=1), Tema ("tarkelo"), Stroj (`hostName` when missing or empty), TLS (0/1), CA,
// Uzivatel and HesloSoubor. The password is the first line of the HesloSoubor file, read only
// when that file and the settings file at `path` are the running user's own (links followed by
// core/file_trust.h), the settings file with no write bit for group or others and the password
// file a regular file with no permission bits for group or others; else nothing is read and
// `problem` says why. Without HesloSoubor it is `environment`'s value of kPasswordVariable.
// `environment` is getenv in the program.
TelemetrySettings LoadTelemetrySettings(const std::string& path, const std::string& hostName,
                                        const std::function<const char*(const char*)>& environment);

// The machine's host name, the default of Stroj.
std::string HostName();

}  // namespace tarkelo
