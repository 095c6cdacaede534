/*
 * Makes, recognises and removes the temporary files that stand beside a file while it is replaced.
 * CreateTemporaryFile and TemporaryOwner are the two ends of one name format: what the first
 * appends piece by piece, the second takes apart from the right, so a change to one needs the same
 * change in the other. RemoveStaleTemporaries relies on that parse to find the files of processes
 * that no longer run.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/temporary_file.h"

namespace tarkelo {

namespace {

constexpr std::string_view kSuffix = ".tmp";
// 62^12, about 2^71 names: a planted name is hit by chance never, and 100 tries are plenty.
constexpr std::size_t kRandomLength = 12;
constexpr int kCreateTries = 100;

bool AllOf(std::string_view text, bool (*accept)(char)) {
    if (text.empty())
        return false;
    for (const char c : text) {
        if (!accept(c))
            return false;
    }
    return true;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsLetterOrDigit(char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

// The name is removed even when the descriptor was closed earlier. Both calls can change errno, so
// a caller that reports it must save it first.
void DiscardTemporaryFile(TemporaryFile& temporary) {
    if (temporary.file.get() >= 0)
        temporary.file.Close();
    ::unlink(temporary.path.c_str());
}

std::optional<TemporaryFile> CreateTemporaryFile(const std::string& directory,
                                                 std::string_view baseName, mode_t mode,
                                                 int& errorNumber) {
    // Appended piece by piece: GCC 12 warns (-Wrestrict, falsely) on "." + a temporary string
    // in the package's hardened build.
    std::string prefix = directory;
    prefix += "/.";
    prefix += baseName;
    prefix += '.';
    prefix += std::to_string(::getpid());
    prefix += '.';
    for (int attempt = 0; attempt < kCreateTries; ++attempt) {
        std::string path = prefix + RandomLetters(kRandomLength) + std::string(kSuffix);
        // O_EXCL creates the name or fails; it never follows a link planted under it.
        const int fd =
            ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0)
            return TemporaryFile{FileDescriptor(fd), std::move(path)};
        // Another random name helps only against a name already taken; a missing folder would fail
        // the same way 100 times.
        if (errno != EEXIST) {
            errorNumber = errno;
            return std::nullopt;
        }
    }
    errorNumber = EEXIST;
    return std::nullopt;
}

pid_t TemporaryOwner(std::string_view name, std::optional<std::string_view> baseName) {
    if (!name.starts_with('.') || !name.ends_with(kSuffix))
        return 0;
    name.remove_prefix(1);
    name.remove_suffix(kSuffix.size());
    // Split from the right because the base name may hold dots itself: ".job.txt.4711.aB3.tmp"
    // without its ends is "job.txt.4711.aB3", which gives the random part "aB3", the digits "4711"
    // and the base name "job.txt".
    const std::size_t randomDot = name.rfind('.');
    if (randomDot == std::string_view::npos || !AllOf(name.substr(randomDot + 1), IsLetterOrDigit))
        return 0;
    name = name.substr(0, randomDot);
    const std::size_t pidDot = name.rfind('.');
    if (pidDot == std::string_view::npos || pidDot == 0)
        return 0;
    const std::string_view digits = name.substr(pidDot + 1);
    // Nine digits at most, so the highest value, 999999999, fits a 32-bit pid_t.
    if (!AllOf(digits, IsDigit) || digits.size() > 9)
        return 0;
    if (baseName && name.substr(0, pidDot) != *baseName)
        return 0;
    long pid = 0;
    for (const char c : digits) pid = pid * 10 + (c - '0');
    return static_cast<pid_t>(pid);
}

void RemoveStaleTemporaries(const std::string& directory,
                            std::optional<std::string_view> baseName) {
    DIR* listing = ::opendir(directory.c_str());
    if (listing == nullptr)
        return;
    while (const dirent* entry = ::readdir(listing)) {
        const pid_t owner = TemporaryOwner(entry->d_name, baseName);
        // This process's own files are passed over: one may belong to a save still under way.
        if (owner <= 0 || owner == ::getpid() || ProcessRuns(owner))
            continue;
        struct stat info {};
        // Examines the entry itself, not what a link points to, so a link fails the regular-file
        // test and stays.
        if (::fstatat(::dirfd(listing), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(info.st_mode) && info.st_uid == ::geteuid()) {
            ::unlinkat(::dirfd(listing), entry->d_name, 0);
        }
    }
    ::closedir(listing);
}

}  // namespace tarkelo
