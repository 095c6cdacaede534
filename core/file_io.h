#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "core/file_content.h"
#include "core/result.h"

// The small POSIX steps that the saving routine, its redo records and the settings lock share.
namespace tarkelo {

FileError SystemError(int number);

// Owns one open file descriptor.
class FileDescriptor {
  public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    ~FileDescriptor();
    int get() const { return fd_; }
    // Closes now and reports the failure of the close, which may be a delayed write error.
    int Close();

  private:
    int fd_;
};

std::string DirectoryOf(const std::string& path);
std::string FileNameOf(const std::string& path);

// Writes all bytes, going on after interruptions; false with errorNumber set on failure.
bool WriteAll(int fd, std::string_view bytes, int& errorNumber);

// A file its owner may not write is write-protected, for root too: root passes every permission
// check, but "chmod a-w" still says "keep this file as it is".
bool WriteProtected(const struct stat& info);

// Writes `bytes` over the regular file at `path` from `offset` on, within the length it has
// (nothing is allocated, so a full disk does not refuse it), and syncs the file's data: no
// temporary file, no rename, no folder touched. The file goes by the rule of every file the
// program keeps (core/file_trust.h); one its owner may not write is refused with EACCES, for root
// too; a file shorter than offset + size is refused with EINVAL ("File is shorter than its
// layout"), nothing written. Not torn-safe by itself: the caller's layout must tell a torn write
// (the run journal's two checksummed slots). Calls DurableWriteDone once the data is on disk.
Result<void, FileError> OverwriteInPlace(const std::string& path, std::uint64_t offset,
                                         std::string_view bytes);

// Flushes a folder's entries (a rename, a new or removed name) to disk.
void SyncDirectory(const std::string& directory);

// Gives the file at `from` the name `to`, in one step (the one rename of the program: a save's
// temporary file put in place, a damaged record set aside); false with errorNumber set on
// failure.
bool RenameFile(const std::string& from, const std::string& to, int& errorNumber);

// `length` letters and digits from the kernel's random source: temporary names nobody can
// guess, so another user cannot plant a link or a file under the name a save is going to use.
std::string RandomLetters(std::size_t length);

// True while a process with this id runs (as any user); false once it has ended.
bool ProcessRuns(pid_t pid);

}  // namespace tarkelo
