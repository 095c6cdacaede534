#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "core/file_content.h"

namespace tarkelo {

namespace {

constexpr int kMaxLinkDepth = 40;
constexpr std::string_view kTemporarySuffix = ".tmp";

FileError SystemError(int number) {
    return {number, std::generic_category().message(number)};
}

FileError NotARegularFile() {
    return {EINVAL, "Not a regular file"};
}

class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int get() const { return fd_; }
    // Closes now and reports the failure of the close, which may be a delayed write error.
    int Close() {
        const int result = ::close(fd_);
        fd_ = -1;
        return result;
    }

  private:
    int fd_;
};

std::string DirectoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string FileNameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Follows symbolic links to the file that a save really writes, so that a link stays a link.
// A link that points nowhere yields the path it points at.
std::optional<FileError> FollowLinks(std::string& target) {
    for (int depth = 0; depth < kMaxLinkDepth; ++depth) {
        struct stat info {};
        if (::lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return std::nullopt;
        std::string next(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 1, '\0');
        const ssize_t length = ::readlink(target.c_str(), next.data(), next.size());
        if (length < 0)
            return SystemError(errno);
        next.resize(static_cast<std::size_t>(length));
        target = (next.front() == '/') ? next : DirectoryOf(target) + "/" + next;
    }
    return SystemError(ELOOP);
}

bool WriteAll(int fd, std::string_view bytes, int& errorNumber) {
    while (!bytes.empty()) {
        const ssize_t count = ::write(fd, bytes.data(), bytes.size());
        if (count < 0) {
            if (errno == EINTR)
                continue;
            errorNumber = errno;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
    return true;
}

// ".<name>.<pid>.<n>.tmp": the process id lets a later save tell a stale file from a live one.
std::string TemporaryPrefix(const std::string& target) {
    // Appended piece by piece: GCC 12 warns (-Wrestrict, falsely) on "." + a temporary string
    // in the package's hardened build.
    std::string prefix = ".";
    prefix += FileNameOf(target);
    prefix += '.';
    return prefix;
}

std::string TemporaryName(const std::string& target) {
    static std::atomic<unsigned> counter{0};
    return DirectoryOf(target) + "/" + TemporaryPrefix(target) + std::to_string(::getpid()) + "." +
           std::to_string(counter++) + std::string(kTemporarySuffix);
}

// The process id in a temporary name of ours for this target; 0 when the name is not one.
pid_t TemporaryOwner(std::string_view name, std::string_view prefix) {
    if (name.size() <= prefix.size() + kTemporarySuffix.size() || !name.starts_with(prefix) ||
        !name.ends_with(kTemporarySuffix))
        return 0;
    name.remove_prefix(prefix.size());
    name.remove_suffix(kTemporarySuffix.size());
    const std::size_t dot = name.find('.');
    if (dot == 0 || dot == std::string_view::npos)
        return 0;
    long pid = 0;
    for (const char c : name.substr(0, dot)) {
        if (c < '0' || c > '9' || pid > 100'000'000)
            return 0;
        pid = pid * 10 + (c - '0');
    }
    for (const char c : name.substr(dot + 1)) {
        if (c < '0' || c > '9')
            return 0;
    }
    return static_cast<pid_t>(pid);
}

// A save killed between creating its temporary file and the rename leaves the file behind; it
// can be as large as the target. Ours are the ones of this user whose process no longer runs.
void RemoveStaleTemporaries(const std::string& target) {
    const std::string directory = DirectoryOf(target);
    DIR* listing = ::opendir(directory.c_str());
    if (listing == nullptr)
        return;
    const std::string prefix = TemporaryPrefix(target);
    while (const dirent* entry = ::readdir(listing)) {
        const pid_t owner = TemporaryOwner(entry->d_name, prefix);
        if (owner <= 0 || owner == ::getpid() || ::kill(owner, 0) == 0 || errno != ESRCH)
            continue;
        struct stat info {};
        if (::fstatat(::dirfd(listing), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(info.st_mode) && info.st_uid == ::geteuid()) {
            ::unlinkat(::dirfd(listing), entry->d_name, 0);
        }
    }
    ::closedir(listing);
}

// A file its owner may not write is write-protected, for root too: root passes every permission
// check, but "chmod a-w" still says "keep this file as it is".
bool WriteProtected(const struct stat& info) {
    return (info.st_mode & S_IWUSR) == 0;
}

void SyncDirectory(const std::string& directory) {
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// The design's own way: the file is rewritten where it stands. Used only where a replacement
// would lose the file's place, owner, group or mode; the disk must have room first, so a full
// disk cannot leave a file cut short.
std::optional<FileError> WriteInPlace(const std::string& target, const struct stat& existing,
                                      std::string_view content) {
    struct statvfs disk {};
    if (::statvfs(target.c_str(), &disk) == 0) {
        const unsigned long long room =
            static_cast<unsigned long long>(disk.f_bavail) * disk.f_frsize +
            static_cast<unsigned long long>(existing.st_blocks) * 512;
        if (room < content.size())
            return SystemError(ENOSPC);
    }
    const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0)
        return SystemError(errno);
    FileDescriptor file(fd);
    struct stat opened {};
    if (::fstat(file.get(), &opened) != 0)
        return SystemError(errno);
    if (!S_ISREG(opened.st_mode) || opened.st_ino != existing.st_ino ||
        opened.st_dev != existing.st_dev)
        return NotARegularFile();
    int errorNumber = 0;
    if (!WriteAll(file.get(), content, errorNumber))
        return SystemError(errorNumber);
    if (::ftruncate(file.get(), static_cast<off_t>(content.size())) != 0 ||
        ::fsync(file.get()) != 0)
        return SystemError(errno);
    if (file.Close() != 0)
        return SystemError(errno);
    return std::nullopt;
}

// Why the replacement did not happen: a failure to report, or a reason to write in place.
struct ReplaceOutcome {
    std::optional<FileError> error;
    bool writeInPlace = false;
};

ReplaceOutcome Replace(const std::string& target, const struct stat* existing,
                       std::string_view content) {
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temporary = TemporaryName(target);
        // A new file gets the usual 0666 less the umask; a replaced one keeps its bits below.
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) {
            // The folder refuses new files; a writable file in it can still be written in place.
            if (existing != nullptr && (errno == EACCES || errno == EPERM))
                return {std::nullopt, true};
            return {SystemError(errno), false};
        }
    }
    if (fd < 0)
        return {SystemError(EEXIST), false};
    FileDescriptor file(fd);
    auto discard = [&](std::optional<FileError> error, bool inPlace) {
        if (file.get() >= 0)
            file.Close();
        ::unlink(temporary.c_str());
        return ReplaceOutcome{std::move(error), inPlace};
    };

    if (existing != nullptr) {
        // Owner and group first: changing them may clear the set-id bits that fchmod then sets.
        const uid_t owner =
            existing->st_uid == ::geteuid() ? static_cast<uid_t>(-1) : existing->st_uid;
        struct stat created {};
        const bool sameGroup =
            ::fstat(file.get(), &created) == 0 && created.st_gid == existing->st_gid;
        if (owner != static_cast<uid_t>(-1) || !sameGroup) {
            if (::fchown(file.get(), owner, existing->st_gid) != 0)
                return discard(std::nullopt, true);  // a shared file would change hands
        }
        if (::fchmod(file.get(), existing->st_mode & 07777) != 0)
            return discard(std::nullopt, true);
    }
    int errorNumber = 0;
    if (!WriteAll(file.get(), content, errorNumber))
        return discard(SystemError(errorNumber), false);
    if (::fsync(file.get()) != 0)
        return discard(SystemError(errno), false);
    if (file.Close() != 0)
        return discard(SystemError(errno), false);
    if (::rename(temporary.c_str(), target.c_str()) != 0)
        return discard(SystemError(errno), false);
    // The rename itself reaches the disk with the directory.
    SyncDirectory(DirectoryOf(target));
    return {};
}

}  // namespace

std::optional<std::string> ReadRegularFile(const std::string& path, FileError& error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = SystemError(errno);
        return std::nullopt;
    }
    FileDescriptor file(fd);
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) {
        error = SystemError(errno);
        return std::nullopt;
    }
    if (S_ISDIR(info.st_mode)) {
        error = SystemError(EISDIR);
        return std::nullopt;
    }
    if (!S_ISREG(info.st_mode)) {
        error = NotARegularFile();
        return std::nullopt;
    }
    std::string bytes;
    if (info.st_size > 0)
        bytes.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(file.get(), buffer, sizeof buffer);
        if (count == 0)
            return bytes;
        if (count < 0) {
            if (errno == EINTR)
                continue;
            error = SystemError(errno);
            return std::nullopt;
        }
        bytes.append(buffer, static_cast<std::size_t>(count));
    }
}

std::optional<FileError> ReplaceFileContent(const std::string& path, std::string_view content) {
    if (path.empty())
        return SystemError(ENOENT);
    std::string target = path;
    if (std::optional<FileError> error = FollowLinks(target))
        return error;

    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists) {
        if (S_ISDIR(existing.st_mode))
            return SystemError(EISDIR);
        if (!S_ISREG(existing.st_mode))
            return NotARegularFile();
        if (WriteProtected(existing))
            return SystemError(EACCES);
        if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
            return SystemError(errno);
    } else if (errno != ENOENT) {
        return SystemError(errno);
    }

    RemoveStaleTemporaries(target);
    const ReplaceOutcome outcome = Replace(target, exists ? &existing : nullptr, content);
    if (outcome.writeInPlace)
        return WriteInPlace(target, existing, content);
    return outcome.error;
}

}  // namespace tarkelo
