/*
 * Lists the serial ports to offer and words the advice for a device that refuses access.
 * PresentPorts supplies the facts that ListPortChoices merges with the by-id links and sorts. For
 * permissions, AccessOf reads the owner, group and mode once per call; DeviceGroup and
 * PermissionHint both build on it, while PermissionHintFor makes its text purely from its
 * arguments.
 */
#include "port/port_choices.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QSerialPortInfo>
#include <algorithm>
#include <filesystem>
#include <map>
#include <system_error>

namespace tarkelo {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kDev = "/dev/";

// Where a name goes in the list: by-id links, then USB adapters, modems, built-in ports.
int Group(const std::string& name) {
    if (name.starts_with("serial/by-id/"))
        return 0;
    if (name.starts_with("ttyUSB"))
        return 1;
    if (name.starts_with("ttyACM"))
        return 2;
    if (name.starts_with("ttyS"))
        return 3;
    return 4;
}

// "ttyUSB2" before "ttyUSB10": the trailing number compares as a number.
bool NaturalLess(const std::string& a, const std::string& b) {
    // "ttyUSB10" splits into "ttyUSB" and 10, so it follows "ttyUSB2" because 10 > 2. A name
    // without trailing digits gets -1 and comes before the same name with 0.
    auto split = [](const std::string& name) {
        std::size_t digits = name.size();
        while (digits > 0 && name[digits - 1] >= '0' && name[digits - 1] <= '9') --digits;
        const std::string number = name.substr(digits);
        return std::pair{name.substr(0, digits), number.empty() ? -1L : std::stol(number)};
    };
    return split(a) < split(b);
}

// The field's name for a device: the part under /dev, or the whole path elsewhere.
std::string FieldName(const std::string& device) {
    return device.starts_with(kDev) ? device.substr(kDev.size()) : device;
}

}  // namespace

std::vector<PortChoice> ListPortChoices(const std::vector<PortFacts>& facts,
                                        const std::string& byIdFolder) {
    std::map<std::string, std::string> described;  // device -> description
    std::vector<PortChoice> choices;
    for (const PortFacts& port : facts) {
        described[port.device] = port.description;
        // The library already leaves out the built-in ports with no hardware behind them.
        choices.push_back({FieldName(port.device), port.device, port.description});
    }
    std::error_code error;
    // With the error code passed in, a by-id folder that does not exist gives an empty range
    // instead of an exception, and the list holds just the ports from the facts.
    for (const fs::directory_entry& link : fs::directory_iterator(byIdFolder, error)) {
        const fs::path target = fs::canonical(link.path(), error);
        // A link whose target is gone cannot be resolved and is not offered.
        if (error)
            continue;
        // The lookup works on the resolved path, so a link to "../../ttyUSB0" finds the
        // description stored under "/dev/ttyUSB0". A target the facts don't contain is still
        // offered, without a description.
        const auto known = described.find(target.string());
        choices.push_back({"serial/by-id/" + link.path().filename().string(), target.string(),
                           known != described.end() ? known->second : std::string()});
    }
    std::sort(choices.begin(), choices.end(), [](const PortChoice& a, const PortChoice& b) {
        const int groupA = Group(a.name);
        const int groupB = Group(b.name);
        return groupA != groupB ? groupA < groupB : NaturalLess(a.name, b.name);
    });
    return choices;
}

std::vector<PortFacts> PresentPorts() {
    std::vector<PortFacts> facts;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        QStringList parts;
        for (const QString& part : {info.manufacturer(), info.description()}) {
            // Manufacturer and description may carry the same text; it is then shown once.
            if (!part.isEmpty() && !parts.contains(part))
                parts << part;
        }
        if (!info.serialNumber().isEmpty())
            parts << QStringLiteral("s/n ") + info.serialNumber();
        facts.push_back({info.systemLocation().toStdString(), parts.join(u", ").toStdString()});
    }
    return facts;
}

namespace {

// When stat fails the result keeps its defaults, and the empty group name makes both DeviceGroup
// and PermissionHintFor return an empty string.
DeviceAccess AccessOf(const std::string& device) {
    struct stat info {};
    if (::stat(device.c_str(), &info) != 0)
        return {};
    DeviceAccess access;
    access.gid = info.st_gid;
    access.groupReadWrite = (info.st_mode & S_IRGRP) != 0 && (info.st_mode & S_IWGRP) != 0;
    // The lookup returns a pointer to storage that later calls may overwrite, so the name is
    // copied at once. A group without a name stays empty, unlike the owner below, who falls back
    // to the number.
    const group* owner = ::getgrgid(info.st_gid);
    if (owner != nullptr && owner->gr_name != nullptr)
        access.group = owner->gr_name;
    const passwd* user = ::getpwuid(info.st_uid);
    access.owner = (user != nullptr && user->pw_name != nullptr) ? std::string(user->pw_name)
                                                                 : std::to_string(info.st_uid);
    return access;
}

}  // namespace

std::string DeviceGroup(const std::string& device) {
    const DeviceAccess access = AccessOf(device);
    return access.groupReadWrite ? access.group : std::string();
}

std::string PermissionHintFor(const std::string& device, const DeviceAccess& access,
                              const std::string& userName) {
    // This test comes first because both messages below name the group.
    if (access.group.empty())
        return {};
    if (!access.groupReadWrite)
        return device + ": zarizeni patri jen uzivateli " + access.owner + ", skupina " +
               access.group + " ho otevrit nesmi.";
    // The -a matters: without it usermod would replace the user's other supplementary groups.
    // Logging in again is needed because a running session keeps the groups it started with.
    return device + " smi pouzivat jen skupina " + access.group + ": sudo usermod -aG " +
           access.group + " " + userName + " a pak se znovu prihlaste.";
}

std::string PermissionHint(const std::string& device) {
    // The effective user is the one whose rights count when a device is opened. If it has no name,
    // the literal "$USER" goes into the command for the shell to fill in.
    const passwd* user = ::getpwuid(::geteuid());
    const std::string userName = (user != nullptr && user->pw_name != nullptr)
                                     ? std::string(user->pw_name)
                                     : std::string("$USER");
    return PermissionHintFor(device, AccessOf(device), userName);
}

}  // namespace tarkelo
