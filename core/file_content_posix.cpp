#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "core/durable_write.h"
#include "core/file_content.h"
#include "core/file_io.h"
#include "core/file_trust.h"
#include "core/follow_links.h"
#include "core/redo_record.h"
#include "core/temporary_file.h"

namespace tarkelo {

FileError NotARegularFile() {
    return {EINVAL, "Not a regular file"};
}

namespace {

// The design's own way: the file is rewritten where it stands. Used only where a replacement
// would lose the file's place, owner, group or mode; the disk must have room first, so a full
// disk cannot leave a file cut short. A redo record (core/redo_record.h) holds the new content
// until the file is on disk, so a kill or a power cut in between is finished at the next start.
// Without a private folder for the record (no home) the file is written in place as before.
Result<void, FileError> WriteInPlace(const std::string& target, const struct stat& existing,
                                     std::string_view content) {
    struct statvfs disk {};
    if (::statvfs(target.c_str(), &disk) == 0) {
        const unsigned long long room =
            static_cast<unsigned long long>(disk.f_bavail) * disk.f_frsize +
            static_cast<unsigned long long>(existing.st_blocks) * 512;
        if (room < content.size())
            return Failure{SystemError(ENOSPC)};
    }
    const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0)
        return Failure{SystemError(errno)};
    FileDescriptor file(fd);
    struct stat opened {};
    if (::fstat(file.get(), &opened) != 0)
        return Failure{SystemError(errno)};
    if (!S_ISREG(opened.st_mode) || opened.st_ino != existing.st_ino ||
        opened.st_dev != existing.st_dev)
        return Failure{NotARegularFile()};

    const std::string redoFolder = RedoFolder();
    std::optional<std::string> record;
    if (!redoFolder.empty()) {
        Result<std::string, FileError> written =
            WriteRedoRecord(redoFolder, {target, opened.st_dev, opened.st_ino}, content);
        if (!written)
            return Failure{written.error()};  // nothing written yet: the file keeps its old content
        record = std::move(written).value();
    }
    // From here on a failure leaves the record, so the next start finishes the write.
    int errorNumber = 0;
    if (!WriteAll(file.get(), content, errorNumber))
        return Failure{SystemError(errorNumber)};
    if (::ftruncate(file.get(), static_cast<off_t>(content.size())) != 0 ||
        ::fsync(file.get()) != 0)
        return Failure{SystemError(errno)};
    if (file.Close() != 0)
        return Failure{SystemError(errno)};
    if (record)
        RemoveRedoRecord(redoFolder, *record);
    return {};
}

// What Replace did: the content is in place, or the file must be written in place instead.
enum class Replacement { Done, InPlaceInstead };

Result<Replacement, FileError> Replace(const std::string& target, const struct stat* existing,
                                       std::string_view content) {
    int errorNumber = 0;
    // A new file gets the usual 0666 less the umask; a replaced one keeps its bits below.
    std::optional<TemporaryFile> temporary =
        CreateTemporaryFile(DirectoryOf(target), FileNameOf(target), 0666, errorNumber);
    if (!temporary) {
        // The folder refuses new files; a writable file in it can still be written in place.
        if (existing != nullptr && (errorNumber == EACCES || errorNumber == EPERM))
            return Replacement::InPlaceInstead;
        return Failure{SystemError(errorNumber)};
    }

    if (existing != nullptr) {
        const int fd = temporary->file.get();
        // Owner and group first: changing them may clear the set-id bits that fchmod then sets.
        const uid_t owner =
            existing->st_uid == ::geteuid() ? static_cast<uid_t>(-1) : existing->st_uid;
        struct stat created {};
        const bool sameGroup = ::fstat(fd, &created) == 0 && created.st_gid == existing->st_gid;
        // A shared file would change hands, or lose its mode: written in place instead.
        if (((owner != static_cast<uid_t>(-1) || !sameGroup) &&
             ::fchown(fd, owner, existing->st_gid) != 0) ||
            ::fchmod(fd, existing->st_mode & 07777) != 0) {
            DiscardTemporaryFile(*temporary);
            return Replacement::InPlaceInstead;
        }
    }
    if (Result<void, FileError> replaced =
            ReplaceWithTemporary(std::move(*temporary), target, content);
        !replaced)
        return Failure{replaced.error()};
    return Replacement::Done;
}

}  // namespace

Result<void, FileError> ReplaceWithTemporary(TemporaryFile temporary, const std::string& target,
                                             std::string_view content) {
    int errorNumber = 0;
    if (!WriteAll(temporary.file.get(), content, errorNumber) ||
        (::fsync(temporary.file.get()) != 0 && (errorNumber = errno) != 0) ||
        (temporary.file.Close() != 0 && (errorNumber = errno) != 0) ||
        !RenameFile(temporary.path, target, errorNumber)) {
        DiscardTemporaryFile(temporary);
        return Failure{SystemError(errorNumber)};
    }
    // The rename itself reaches the disk with the directory.
    SyncDirectory(DirectoryOf(target));
    DurableWriteDone();
    return {};
}

namespace {

// `trusted`: the file goes by the rule of core/file_trust.h; the links were followed by it, so
// the opening follows none (a link swapped in meanwhile fails), and the opened file's owner is
// checked before a byte of it is read.
std::optional<std::string> ReadFile(const std::string& path, bool trusted, FileError& error) {
    int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK;
    if (trusted)
        flags |= O_NOFOLLOW;
    const int fd = ::open(path.c_str(), flags);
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
    if (trusted) {
        if (Result<void, FileError> owner = CheckFileOwner(path, info); !owner) {
            error = owner.error();
            return std::nullopt;
        }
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

}  // namespace

std::optional<std::string> ReadRegularFile(const std::string& path, FileError& error) {
    Result<std::string, FileError> target = TrustedTarget(path);
    if (!target) {
        error = target.error();
        return std::nullopt;
    }
    return ReadFile(*target, true, error);
}

std::optional<std::string> ReadFileAsAsked(const std::string& path, FileError& error) {
    return ReadFile(path, false, error);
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
        if (Result<void, FileError> owner = CheckFileOwner(target, existing); !owner)
            return owner.error();
        if (WriteProtected(existing))
            return SystemError(EACCES);
        if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
            return SystemError(errno);
        // A write in place of this file that a kill cut short is finished first, so that a
        // save failing below (a full disk) cannot leave it torn.
        if (const std::string redoFolder = RedoFolder(); !redoFolder.empty())
            FinishInterruptedWrite(redoFolder, existing.st_dev, existing.st_ino);
    } else if (errno != ENOENT) {
        return SystemError(errno);
    }

    RemoveStaleTemporaries(DirectoryOf(target), FileNameOf(target));
    const Result<Replacement, FileError> outcome =
        Replace(target, exists ? &existing : nullptr, content);
    if (!outcome)
        return outcome.error();
    if (*outcome == Replacement::InPlaceInstead) {
        if (Result<void, FileError> written = WriteInPlace(target, existing, content); !written)
            return written.error();
    }
    return std::nullopt;
}

}  // namespace tarkelo
