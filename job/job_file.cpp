#include "job/job_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <system_error>

#include "core/error.h"

namespace tarkelo {

namespace {

namespace fs = std::filesystem;

// The path as the operator's messages show it: absolute and without "." or ".." steps.
std::string FullPath(const std::string& path) {
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    if (error)
        return path;
    return absolute.lexically_normal().string();
}

std::string SystemText(int errorNumber) {
    return std::generic_category().message(errorNumber);
}

[[noreturn]] void ThrowCannotOpen(const std::string& path, int errorNumber) {
    throw Error("Cannot open file \"" + FullPath(path) + "\". " + SystemText(errorNumber));
}

[[noreturn]] void ThrowCannotCreate(const std::string& path, int errorNumber) {
    throw Error("Cannot create file \"" + FullPath(path) + "\". " + SystemText(errorNumber));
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

// Follows symbolic links to the file that a save really writes, so that a link stays a link.
// A link that points nowhere yields the path it points at; that file is then created.
bool ResolveLinks(fs::path& target, int& errorNumber) {
    for (int depth = 0; depth < 40; ++depth) {
        struct stat info {};
        if (::lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return true;
        std::error_code error;
        const fs::path next = fs::read_symlink(target, error);
        if (error) {
            errorNumber = error.value();
            return false;
        }
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
    errorNumber = ELOOP;
    return false;
}

std::string TemporaryNameBeside(const fs::path& target, unsigned attempt) {
    static std::atomic<unsigned> counter{0};
    const auto ticks = static_cast<unsigned long long>(
        std::chrono::steady_clock::now().time_since_epoch().count());
    const std::string name = "." + target.filename().string() + "." + std::to_string(::getpid()) +
                             "-" + std::to_string(counter++) + "-" +
                             std::to_string((ticks + attempt) % 1000000) + ".tmp";
    return (target.parent_path() / name).string();
}

bool WriteAll(int fd, std::string_view text, int& errorNumber) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t written = ::write(fd, text.data() + done, text.size() - done);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            errorNumber = errno;
            return false;
        }
        done += static_cast<std::size_t>(written);
    }
    return true;
}

// Writes the text into a new file beside the target and renames it over the target. Returns
// 0 on success, otherwise the system's error number; no temporary file is left behind.
int ReplaceFileContents(const std::string& path, std::string_view text) {
    if (path.empty())
        return ENOENT;
    fs::path target = fs::absolute(fs::path(path));
    int errorNumber = 0;
    if (!ResolveLinks(target, errorNumber))
        return errorNumber;

    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists) {
        if (S_ISDIR(existing.st_mode))
            return EISDIR;
        // The file is replaced, not rewritten, so its own write permission has to be checked
        // here: a read-only job file stays read-only.
        if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
            return errno;
    } else if (errno != ENOENT) {
        return errno;
    }

    std::string temporary;
    int fd = -1;
    for (unsigned attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = TemporaryNameBeside(target, attempt);
        // A new file gets the usual 0666 less the umask; a replaced one keeps its bits below.
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return errno;
    }
    if (fd < 0)
        return EEXIST;
    FileDescriptor file(fd);

    auto fail = [&](int number) {
        if (file.get() >= 0)
            file.Close();
        ::unlink(temporary.c_str());
        return number;
    };

    if (exists) {
        if (::fchmod(file.get(), existing.st_mode & 07777) != 0)
            return fail(errno);
        // Keep the owner too where we may (as root); elsewhere the new file is ours.
        if (existing.st_uid != ::geteuid() || existing.st_gid != ::getegid()) {
            [[maybe_unused]] const int ignored =
                ::fchown(file.get(), existing.st_uid, existing.st_gid);
        }
    }
    if (!WriteAll(file.get(), text, errorNumber))
        return fail(errorNumber);
    if (::fsync(file.get()) != 0)
        return fail(errno);
    if (file.Close() != 0)
        return fail(errno);
    if (::rename(temporary.c_str(), target.c_str()) != 0)
        return fail(errno);

    // Make the rename itself durable; a failure here leaves the new contents in place.
    const int directory = ::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory >= 0) {
        ::fsync(directory);
        ::close(directory);
    }
    return 0;
}

}  // namespace

std::string NormalizeLineBreaks(std::string_view text) {
    std::string result;
    result.reserve(text.size() + text.size() / 16);
    for (std::size_t pos = 0; pos < text.size(); ++pos) {
        const char c = text[pos];
        if (c == '\r') {
            if (pos + 1 < text.size() && text[pos + 1] == '\n')
                ++pos;
            result += "\r\n";
        } else if (c == '\n') {
            result += "\r\n";
        } else {
            result += c;
        }
    }
    return result;
}

std::string LoadJobFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        ThrowCannotOpen(path, errno);
    FileDescriptor file(fd);

    std::string contents;
    struct stat info {};
    if (::fstat(file.get(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
        contents.reserve(static_cast<std::size_t>(info.st_size));
    }
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            ThrowCannotOpen(path, errno);
        }
        if (got == 0)
            break;
        contents.append(buffer, static_cast<std::size_t>(got));
    }
    return NormalizeLineBreaks(contents);
}

void SaveJobFile(const std::string& path, std::string_view text) {
    int errorNumber = 0;
    try {
        errorNumber = ReplaceFileContents(path, text);
    } catch (const fs::filesystem_error& error) {
        errorNumber = error.code().value();
    }
    if (errorNumber != 0)
        ThrowCannotCreate(path, errorNumber);
}

}  // namespace tarkelo
