#include "telemetry/telemetry_settings.h"

#include <mosquitto.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <charconv>
#include <string_view>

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

std::string TooLargeProblem(const std::string& where) {
    return "MQTT: " + where + " je delsi nez " + std::to_string(kMaxPasswordBytes) +
           " bajtu, heslo nepouzito";
}

// The password file's first line; a file larger than any password is refused unread, and so is
// one that grew past that since.
std::string ReadBoundedPasswordFile(const std::string& settingsPath, const std::string& path,
                                    std::string& problem) {
    const std::string where = "soubor s heslem " + path;
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
        static_cast<std::size_t>(status.st_size) > kMaxPasswordBytes) {
        problem = TooLargeProblem(where);
        return {};
    }
    Result<std::string> read = ReadPasswordFile(settingsPath, path);
    if (!read) {
        problem = read.error();
        return {};
    }
    std::string password = std::move(read).value();
    if (password.size() > kMaxPasswordBytes) {
        problem = TooLargeProblem(where);
        return {};
    }
    return password;
}

// Why `value` of `key` cannot stand in the topics: a broker takes a published topic with a
// wildcard, an empty level or text that is not UTF-8 as an error and drops the message, with no
// word the program could pass on, so such a setting is refused before anything is sent. `levels`:
// the value may be several levels joined by '/' (Tema); else it is one level (Stroj).
Result<void> CheckTopicPart(std::string_view key, const std::string& value, bool levels) {
    const std::string named = "MQTT: " + std::string(key) + "=" + value + " v Setup.ini";
    if (mosquitto_validate_utf8(value.c_str(), static_cast<int>(value.size())) !=
        MOSQ_ERR_SUCCESS) {
        return Failure{named + " neni platny text UTF-8"};
    }
    if (value.find_first_of("#+") != std::string::npos)
        return Failure{named + ": znaky # a + v tematu byt nesmi"};
    if (!levels && value.find('/') != std::string::npos)
        return Failure{named + ": jmeno stroje nesmi obsahovat /"};
    if (levels && (value.empty() || value.front() == '/' || value.back() == '/' ||
                   value.find("//") != std::string::npos)) {
        return Failure{named + ": prazdna uroven tematu (/ na zacatku, na konci nebo dvakrat)"};
    }
    if (levels && value.front() == '$')
        return Failure{named + ": temata zacinajici $ patri brokeru"};
    return {};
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
    const auto refuse = [&settings](std::string problem) {
        if (settings.problem.empty())
            settings.problem = std::move(problem);
    };
    settings.tls = text.ReadString(kSection, "TLS", "0") == "1";
    settings.port = settings.tls ? 8883 : 1883;
    const std::string port = text.ReadString(kSection, "Port", "");
    if (!port.empty()) {
        int number = 0;
        const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), number);
        if (error != std::errc() || end != port.data() + port.size() || number < 1 ||
            number > 65535) {
            refuse("MQTT: Port=" + port + " v Setup.ini neni cislo portu");
        } else {
            settings.port = number;
        }
    }
    settings.topic = text.ReadString(kSection, "Tema", "");
    if (settings.topic.empty())
        settings.topic = "tarkelo";
    settings.machine = text.ReadString(kSection, "Stroj", "");
    if (settings.machine.empty())
        settings.machine = hostName;
    for (const Result<void>& checked : {CheckTopicPart("Tema", settings.topic, true),
                                        CheckTopicPart("Stroj", settings.machine, false)}) {
        if (!checked)
            refuse(checked.error());
    }
    settings.caFile = text.ReadString(kSection, "CA", "");
    settings.user = text.ReadString(kSection, "Uzivatel", "");
    settings.passwordInClear = text.ReadString(kSection, "BezTLS", "0") == "1";
    const std::string passwordFile = text.ReadString(kSection, "HesloSoubor", "");
    if (!passwordFile.empty()) {
        std::string fileProblem;
        settings.password = ReadBoundedPasswordFile(path, passwordFile, fileProblem);
        if (!fileProblem.empty())
            refuse(std::move(fileProblem));
    } else if (const char* value = environment(kPasswordVariable)) {
        settings.password = value;
        if (settings.password.size() > kMaxPasswordBytes) {
            settings.password.clear();
            refuse(TooLargeProblem(std::string("heslo v ") + kPasswordVariable));
        }
    }
    // Without TLS anybody on the way reads the password: it goes so only when the operator said
    // it may, and the status line keeps saying it does.
    if (!settings.password.empty() && !settings.tls) {
        if (settings.passwordInClear) {
            settings.notice = "MQTT: heslo se posila bez sifrovani (BezTLS=1)";
        } else {
            settings.password.clear();
            refuse(
                "MQTT: heslo by k brokeru slo bez sifrovani, nepripojeno (TLS=1, nebo BezTLS=1 "
                "v Setup.ini)");
        }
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
