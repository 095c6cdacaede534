#include "port/device_holders.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "port/serial_lock.h"

namespace tarkelo {

namespace {

using Folder = std::unique_ptr<DIR, int (*)(DIR*)>;

}  // namespace

Holding HoldsDevice(long pid, dev_t device) {
    const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
    const Folder fds(::opendir(folder.c_str()), ::closedir);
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

// Run only when an opening was refused as busy (once a second at most, by the reconnect), as it
// stats every descriptor of every process it may see.
long DeviceHolder(dev_t device) {
    const Folder processes(::opendir("/proc"), ::closedir);
    if (!processes) {
        return 0;
    }
    const long self = static_cast<long>(::getpid());
    while (const dirent* entry = ::readdir(processes.get())) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid > 0 && *end == '\0' && pid != self && HoldsDevice(pid, device) == Holding::Yes) {
            return pid;
        }
    }
    return 0;
}

long FlockHolder(const struct stat& info) {
    // "1: FLOCK  ADVISORY  WRITE 1234 00:05:87 0 EOF", a waiting one with "->" after the number;
    // the file as major:minor (hex) of its file system and its inode.
    char file[64];
    std::snprintf(file, sizeof file, "%02x:%02x:%lu", major(info.st_dev), minor(info.st_dev),
                  static_cast<unsigned long>(info.st_ino));
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);) {
        std::istringstream fields(line);
        std::string number, kind, mode, access, where;
        long pid = 0;
        fields >> number >> kind;
        if (kind == "->")
            continue;  // waits for the lock, does not hold it
        if (fields >> mode >> access >> pid >> where && kind == "FLOCK" && where == file)
            return pid;
    }
    return 0;
}

long BusyDeviceHolder(const std::string& devicePath, const struct stat& info) {
    const long self = static_cast<long>(::getpid());
    for (const long locker : {SerialLockHolder(devicePath), FlockHolder(info)}) {
        if (locker == self)
            return 0;
        if (locker > 0 && HoldsDevice(locker, info.st_rdev) != Holding::No)
            return locker;
    }
    return DeviceHolder(info.st_rdev);
}

}  // namespace tarkelo
