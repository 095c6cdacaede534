#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "core/file_trust.h"
#include "core/fnv_hash.h"
#include "core/redo_record.h"
#include "settings/folder_access.h"
#include "settings/settings_lock.h"

namespace tarkelo {

namespace {

constexpr std::string_view kLockSuffix = ".lock";

std::string Resolved(const std::string& path) {
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr)
        return {};
    std::string result = resolved;
    ::free(resolved);
    return result;
}

// The settings file's own name with the links resolved; a file not made yet by its folder's.
std::string CanonicalSettingsPath(const std::string& path) {
    if (std::string file = Resolved(path); !file.empty())
        return file;
    if (std::string folder = Resolved(DirectoryOf(path)); !folder.empty())
        return (folder == "/" ? "" : folder) + "/" + FileNameOf(path);
    return path;
}

std::string PathHash(const std::string& path) {
    return FnvHex(path);
}

// A private folder for the lock when the settings file's folder takes no new file of ours.
std::string PrivateLockFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/') {
        const std::string folder = std::string(runtime) + "/tarkelo";
        ::mkdir(folder.c_str(), 0700);
        struct stat info {};
        if (::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
            info.st_uid == ::geteuid() && (info.st_mode & 077) == 0)
            return folder;
    }
    return RedoFolder();
}

// The process id the holder wrote into the lock file, 0 when there is none.
long HolderPid(int fd) {
    char text[32] = {};
    const ssize_t count = ::pread(fd, text, sizeof text - 1, 0);
    if (count <= 0)
        return 0;
    char* end = nullptr;
    const long pid = std::strtol(text, &end, 10);
    return (end != text && pid > 0) ? pid : 0;
}

}  // namespace

std::string SettingsLockPath(const std::string& settingsPath) {
    const std::string canonical = CanonicalSettingsPath(settingsPath);
    const std::string beside = canonical + std::string(kLockSuffix);
    if (PathExists(beside) || MayCreateFilesIn(DirectoryOf(canonical)))
        return beside;
    const std::string folder = PrivateLockFolder();
    if (folder.empty())
        return beside;
    return folder + "/settings-" + PathHash(canonical) + std::string(kLockSuffix);
}

SettingsLockOutcome LockSettingsFile(const std::string& settingsPath) {
    // The settings file is judged first, by the rule of every file the program keeps: a planted
    // one (another user's link, or their file in a public folder) stops the start before
    // anything of it is read and before a lock file is made where its link leads.
    if (Result<void, FileError> trusted = CheckFileTrust(settingsPath); !trusted)
        return {std::nullopt, trusted.error().text, {}};
    const std::string path = SettingsLockPath(settingsPath);
    // Never through a link (one planted by another user could make us create or lock any file),
    // never blocking on a FIFO planted in its place.
    constexpr int kFlags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | kFlags, 0644);
    bool writable = fd >= 0;
    if (fd < 0 && (errno == EACCES || errno == EPERM))  // another group member's: read is enough
        fd = ::open(path.c_str(), O_RDONLY | kFlags);
    if (fd < 0) {
        if (errno == ELOOP)
            return {std::nullopt, "Soubor zamku " + path + " je odkaz; program ho nepouzije.", {}};
        return {std::nullopt,
                {},
                "Zamek " + path + " nelze vytvorit (" + SystemError(errno).text +
                    "); druhe spusteni se stejnym souborem nastaveni nebude odhaleno."};
    }
    FileDescriptor file(fd);
    struct stat info {};
    if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return {std::nullopt, "Soubor zamku " + path + " neni obycejny soubor.", {}};
    if (Result<void, FileError> owner = CheckFileOwner(path, info, "Soubor zamku"); !owner)
        return {
            std::nullopt, owner.error().text + " Smazte ho nebo zvolte jiny soubor nastaveni.", {}};
    if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0) {
        const long holder = HolderPid(file.get());
        return {std::nullopt,
                "Program uz bezi se souborem nastaveni " + CanonicalSettingsPath(settingsPath) +
                    (holder > 0 ? " (PID " + std::to_string(holder) + ")." : "."),
                {}};
    }
    if (writable) {
        const std::string pid = std::to_string(::getpid()) + "\n";
        int ignored = 0;
        if (::ftruncate(file.get(), 0) == 0)
            WriteAll(file.get(), pid, ignored);
    }
    return {SettingsLock(std::move(file), path), {}, {}};
}

}  // namespace tarkelo
