/*
 * Wraps POSIX file, folder and process calls in small helpers, several of which report failures as
 * an errno value or a FileError. OverwriteInPlace resolves the path, opens it, checks the open
 * file, writes, syncs and closes, in that order, so a refusal comes before any byte changes. Its
 * FileDescriptor closes the file on the early returns after the open. WriteAll writes at the
 * descriptor's current position, while OverwriteInPlace gives each write its own offset.
 */
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <system_error>

#include "core/durable_write.h"
#include "core/file_io.h"
#include "core/file_trust.h"

namespace tarkelo {

FileError SystemError(int number) {
    return {number, std::generic_category().message(number)};
}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    // Without this test, a self-move would close the descriptor and then lose its number.
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

FileDescriptor::~FileDescriptor() {
    if (fd_ >= 0)
        ::close(fd_);
}

int FileDescriptor::Close() {
    const int result = ::close(fd_);
    // Cleared even when close fails, so the destructor cannot close a number that may since belong
    // to another file.
    fd_ = -1;
    return result;
}

bool WriteProtected(const struct stat& info) {
    return (info.st_mode & S_IWUSR) == 0;
}

Result<void, FileError> OverwriteInPlace(const std::string& path, std::uint64_t offset,
                                         std::string_view bytes) {
    Result<std::string, FileError> target = TrustedTarget(path);
    if (!target)
        return Failure{target.error()};
    // Links are already resolved, so O_NOFOLLOW fails if the last name has become a link since;
    // O_NONBLOCK keeps a FIFO without a reader from blocking the open.
    const int fd = ::open(target->c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0)
        return Failure{SystemError(errno)};
    FileDescriptor file(fd);
    struct stat opened {};
    if (::fstat(file.get(), &opened) != 0)
        return Failure{SystemError(errno)};
    if (!S_ISREG(opened.st_mode))
        return Failure{NotARegularFile()};
    if (Result<void, FileError> owner = CheckFileOwner(*target, opened); !owner)
        return owner;
    if (WriteProtected(opened))
        return Failure{SystemError(EACCES)};
    // With offset 512 and 512 bytes, the file must hold at least 1024.
    if (static_cast<std::uint64_t>(opened.st_size) < offset + bytes.size())
        return Failure{FileError{EINVAL, "File is shorter than its layout"}};
    std::size_t done = 0;
    // A short write resumes where it stopped: after 100 of 512 bytes, the next goes to offset +
    // 100.
    while (done < bytes.size()) {
        const ssize_t count = ::pwrite(file.get(), bytes.data() + done, bytes.size() - done,
                                       static_cast<off_t>(offset + done));
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return Failure{SystemError(errno)};
        }
        done += static_cast<std::size_t>(count);
    }
    // The length stays, so the data alone makes the write durable: no inode times waited for.
    if (::fdatasync(file.get()) != 0)
        return Failure{SystemError(errno)};
    // Closed explicitly because the destructor would discard a close error.
    if (file.Close() != 0)
        return Failure{SystemError(errno)};
    DurableWriteDone();
    return {};
}

// "/a/b" gives "/a", "/b" gives "/" and a bare "b" gives ".".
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

bool WriteAll(int fd, std::string_view bytes, int& errorNumber) {
    // Each pass drops what was written, so empty input succeeds without a write.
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

void SyncDirectory(const std::string& directory) {
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Best effort: a failed open or fsync is not reported to the caller.
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

std::string RandomLetters(std::size_t length) {
    static constexpr std::string_view kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string bytes(length, '\0');
    std::size_t filled = 0;
    while (filled < length) {
        const ssize_t count = ::getrandom(bytes.data() + filled, length - filled, 0);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        filled += static_cast<std::size_t>(count);
    }
    if (filled < length) {  // no getrandom (a very old kernel): the library's own source
        std::random_device device;
        for (std::size_t i = filled; i < length; ++i) bytes[i] = static_cast<char>(device());
    }
    // Maps each byte to one of 62 characters: byte 200 gives 200 % 62 = 14, the letter O.
    for (char& c : bytes) c = kAlphabet[static_cast<unsigned char>(c) % kAlphabet.size()];
    return bytes;
}

bool ProcessRuns(pid_t pid) {
    // Signal 0 only probes. EPERM still means the process exists, and ids of 0 or below would
    // address process groups.
    return pid > 0 && (::kill(pid, 0) == 0 || errno != ESRCH);
}

bool RenameFile(const std::string& from, const std::string& to, int& errorNumber) {
    if (::rename(from.c_str(), to.c_str()) == 0)
        return true;
    errorNumber = errno;
    return false;
}

}  // namespace tarkelo
