#include "telemetry/telemetry_settings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <charconv>

#include "core/file_content.h"
#include "core/file_trust.h"
#include "core/result.h"
#include "settings/profile_file.h"

namespace tarkelo {
namespace {

constexpr std::string_view kSection = "MQTT";

// The status of the file `path` leads to, links followed by the rule of every file the program
// keeps; why not otherwise.
Result<struct stat> TrustedStatus(const std::string& path) {
    const Result<std::string, FileError> target = TrustedTarget(path);
    if (!target)
        return Failure{target.error().text};
    struct stat status {};
    if (::lstat(target->c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return Failure{std::string("nelze precist")};
    return status;
}

// The first line of the password file, or why it cannot be the password. A password is a secret
// only while nobody else could have written it or the Setup.ini that names it (another user's
// Setup.ini could send our password to their broker), and nobody else may read it: all of that
// is judged before a byte of the password is read.
Result<std::string> ReadPasswordFile(const std::string& settingsPath, const std::string& path) {
    const Result<struct stat> settings = TrustedStatus(settingsPath);
    if (!settings)
        return Failure{"MQTT: soubor nastaveni " + settingsPath + " " + settings.error() +
                       ", heslo nepouzito"};
    if (Result<void> own = CheckSecretNamer(*settings); !own)
        return Failure{"MQTT: soubor nastaveni " + settingsPath + " " + own.error() +
                       ", heslo nepouzito"};
    const Result<struct stat> status = TrustedStatus(path);
    if (!status)
        return Failure{"MQTT: soubor s heslem " + path + " nelze precist"};
    if (Result<void> secret = CheckSecret(*status); !secret)
        return Failure{"MQTT: soubor s heslem " + path + " " + secret.error() +
                       ", heslo nepouzito"};
    FileError error;
    const std::optional<std::string> text = ReadRegularFile(path, error);
    if (!text)
        return Failure{"MQTT: soubor s heslem " + path + " nelze precist"};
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
    settings.port = settings.tls ? 8883 : 1883;
    const std::string port = text.ReadString(kSection, "Port", "");
    if (!port.empty()) {
        int number = 0;
        const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), number);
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
        Result<std::string> password = ReadPasswordFile(path, passwordFile);
        if (password)
            settings.password = std::move(password).value();
        else
            settings.problem = password.error();
    } else if (const char* value = environment(kPasswordVariable)) {
        settings.password = value;
    }
    return settings;
}

std::string HostName() {
    std::array<char, 256> name{};
    if (::gethostname(name.data(), name.size() - 1) != 0)
        return "stroj";
    return name.data();
}

}  // namespace tarkelo
