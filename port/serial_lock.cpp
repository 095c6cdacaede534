#include "port/serial_lock.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string_view>

#include "port/device_holders.h"

namespace tarkelo {

namespace {

std::string OwnerName(uid_t uid) {
    const passwd* entry = ::getpwuid(uid);
    return entry != nullptr ? std::string(entry->pw_name) : std::to_string(uid);
}

// The process number on the lock file's first line; either way of writing it (ten characters
// with leading blanks, or the number and more lines after it) reads alike. 0 when there is none.
long LockingProcess(const std::string& lockPath) {
    std::ifstream file(lockPath);
    long pid = 0;
    if (!(file >> pid) || pid <= 0) {
        return 0;
    }
    return pid;
}

}  // namespace

std::vector<std::string> SerialLockFolders() {
    return {"/var/lock", "/etc/locks", "/var/spool/locks",  "/var/spool/uucp",
            "/tmp",      "/var/tmp",   "/var/lock/lockdev", "/run/lock"};
}

std::string SerialLockName(const std::string& devicePath) {
    constexpr std::string_view kDevFolder = "/dev/";
    std::string name =
        devicePath.rfind(kDevFolder, 0) == 0 ? devicePath.substr(kDevFolder.size()) : devicePath;
    for (char& c : name) {
        if (c == '/') {
            c = '_';
        }
    }
    return "LCK.." + name;
}

namespace {

// The serial library's lock file for the device: in the first folder it may write. "" when none.
std::string LockFilePath(const std::string& devicePath, const std::vector<std::string>& folders) {
    for (const std::string& folder : folders) {
        if (::access(folder.c_str(), R_OK | W_OK) == 0)
            return folder + "/" + SerialLockName(devicePath);
    }
    return {};
}

}  // namespace

std::string ForeignLockReport(const std::string& devicePath, dev_t device,
                              const std::vector<std::string>& folders) {
    const std::string path = LockFilePath(devicePath, folders);
    struct stat lock {};
    if (path.empty() || ::lstat(path.c_str(), &lock) != 0) {
        return {};
    }
    const long pid = LockingProcess(path);
    const Holding holding = pid > 0 ? HoldsDevice(pid, device) : Holding::No;
    if (pid == static_cast<long>(::getpid()) || holding == Holding::Yes) {
        return {};
    }
    // A process whose descriptors cannot be seen is named all the same: the operator, or
    // whoever may look, can tell whether it is a program on this port.
    return "Port drzi zamek " + path + " (uzivatel " + OwnerName(lock.st_uid) + ", PID " +
           (pid > 0 ? std::to_string(pid) : std::string("?")) + ")" +
           (holding == Holding::No ? ", jehoz proces port nema otevreny" : "");
}

long SerialLockHolder(const std::string& devicePath, const std::vector<std::string>& folders) {
    const std::string path = LockFilePath(devicePath, folders);
    return path.empty() ? 0 : LockingProcess(path);
}

}  // namespace tarkelo
