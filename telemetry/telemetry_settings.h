#pragma once

#include <cstddef>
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
    // BezTLS=1: the operator accepts that the password goes to a broker without TLS.
    bool passwordInClear = false;
    // Why publishing cannot start (a password file others may read, a port that is no number, a
    // topic with a wildcard, a password that would go unencrypted), in the operator's words;
    // empty when it can. The first problem found is the one told.
    std::string problem;
    // What the operator should know while publishing works (the password goes unencrypted).
    std::string notice;
};

// The longest password taken, from a file or the environment: a password file of megabytes is a
// wrong file named, not a password, and is refused before it is read.
inline constexpr std::size_t kMaxPasswordBytes = 4096;

// The environment variable that holds the password when [MQTT] names no HesloSoubor.
inline constexpr const char* kPasswordVariable = "TARKELO_MQTT_HESLO";

// Reads [MQTT] of the settings file at `path` by the private-profile rules: Server, Port (1883,
// 8883 with TLS=1), Tema ("tarkelo" when missing or empty), Stroj (`hostName` when missing or
// empty), TLS (0/1), CA, Uzivatel, HesloSoubor and BezTLS (0/1). The password is the first line of
// the HesloSoubor file, read only when that file and the settings file at `path` are the running
// user's own (links followed by core/file_trust.h), the settings file with no write bit for group
// or others and the password file a regular file of at most kMaxPasswordBytes with no permission
// bits for group or others; else nothing is read and `problem` says why. Without HesloSoubor it
// is `environment`'s value of kPasswordVariable. `environment` is getenv in the program.
//
// Refused, with the key and its value named in `problem`: a Tema level or a Stroj that is empty,
// holds `#` or `+` (wildcards, which no published topic may hold) or is not UTF-8, a Stroj with
// `/` (it is one level), a Tema that begins with `$` (the broker's own topics), and a password
// without TLS unless BezTLS=1, which then puts the warning in `notice`.
TelemetrySettings LoadTelemetrySettings(const std::string& path, const std::string& hostName,
                                        const std::function<const char*(const char*)>& environment);

// The machine's host name, the default of Stroj.
std::string HostName();

}  // namespace tarkelo
