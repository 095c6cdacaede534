#include "port/serial_lock.h"

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <memory>
#include <string_view>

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

enum class Holding { Yes, No, Unknown };

// Whether process `pid` has a descriptor open on the character device `device`. Another user's
// descriptors cannot be seen without privileges.
Holding HoldsDevice(long pid, dev_t device) {
    const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
    const std::unique_ptr<DIR, int (*)(DIR*)> fds(::opendir(folder.c_str()), ::closedir);
    if (!fds) {
        return errno == ENOENT ? Holding::No : Holding::Unknown;
    }
    while (const dirent* entry = ::readdir(fds.get())) {
        struct stat info {};
        if (entry->d_name[0] != '.' && ::stat((folder + "/" + entry->d_name).c_str(), &info) == 0 &&
            S_ISCHR(info.st_mode) && info.st_rdev == device) {
            return Holding::Yes;
        }
    }
    return Holding::No;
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

std::string ForeignLockReport(const std::string& devicePath, dev_t device,
                              const std::vector<std::string>& folders) {
    const std::string name = SerialLockName(devicePath);
    for (const std::string& folder : folders) {
        if (::access(folder.c_str(), R_OK | W_OK) != 0) {
            continue;  // not the folder the serial library uses
        }
        const std::string path = folder + "/" + name;
        struct stat lock {};
        if (::lstat(path.c_str(), &lock) != 0) {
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
    return {};
}

}  // namespace tarkelo
