/*
 * Builds the publisher's settings from the [MQTT] section of the profile file. An empty Server
 * ends the reading at once and leaves publishing off. Otherwise each key is read with its default,
 * and a bad port or password file leaves a text in `problem`, which keeps StatusTelemetry from
 * creating a publisher.
 */
#include "telemetry/telemetry_settings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <charconv>

#include "core/file_content.h"
#include "settings/profile_file.h"

namespace tarkelo {
namespace {

constexpr std::string_view kSection = "MQTT";

// The first line of the file, or why it cannot be the password.
std::string ReadPasswordFile(const std::string& path, std::string& problem) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
        problem = "MQTT: soubor s heslem " + path + " nelze precist";
        return {};
    }
    // A password that others may read is no secret: refused before it is read, so that it is
    // never used from such a file.
    if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        problem = "MQTT: soubor s heslem " + path +
                  " smi cist jen jeho vlastnik (chmod 600), heslo nepouzito";
        return {};
    }
    FileError error;
    const std::optional<std::string> text = ReadRegularFile(path, error);
    if (!text) {
        problem = "MQTT: soubor s heslem " + path + " nelze precist";
        return {};
    }
    // Without a line end find_first_of gives npos and the whole text is the password.
    return text->substr(0, text->find_first_of("\r\n"));
}

}  // namespace

TelemetrySettings LoadTelemetrySettings(
    const std::string& path, const std::string& hostName,
    const std::function<const char*(const char*)>& environment) {
    TelemetrySettings settings;
    const ProfileText text = ReadProfileFile(path);
    settings.host = text.ReadString(kSection, "Server", "");
    if (settings.host.empty())
        return settings;
    settings.enabled = true;
    settings.tls = text.ReadString(kSection, "TLS", "0") == "1";
    // TLS has to be read first, since it picks the default port that an empty Port keeps.
    settings.port = settings.tls ? 8883 : 1883;
    const std::string port = text.ReadString(kSection, "Port", "");
    if (!port.empty()) {
        int number = 0;
        const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), number);
        // The whole text must be a number: "1883x" fails because parsing stops before the end, "0"
        // and "65536" fail the range.
        if (error != std::errc() || end != port.data() + port.size() || number < 1 ||
            number > 65535) {
            settings.problem = "MQTT: Port=" + port + " v Setup.ini neni cislo portu";
        } else {
            settings.port = number;
        }
    }
    settings.topic = text.ReadString(kSection, "Tema", "tarkelo");
    settings.machine = text.ReadString(kSection, "Stroj", "");
    if (settings.machine.empty())
        settings.machine = hostName;
    settings.caFile = text.ReadString(kSection, "CA", "");
    settings.user = text.ReadString(kSection, "Uzivatel", "");
    const std::string passwordFile = text.ReadString(kSection, "HesloSoubor", "");
    if (!passwordFile.empty()) {
        // A named file rules the environment out: if it cannot be used, the password stays empty
        // and the problem is set, with no fallback to the variable.
        settings.password = ReadPasswordFile(passwordFile, settings.problem);
    } else if (const char* value = environment(kPasswordVariable)) {
        settings.password = value;
    }
    return settings;
}

std::string HostName() {
    std::array<char, 256> name{};
    // One byte less than the array is offered, so the last stays zero and ends even a name cut
    // short.
    if (::gethostname(name.data(), name.size() - 1) != 0)
        return "stroj";
    return name.data();
}

}  // namespace tarkelo
