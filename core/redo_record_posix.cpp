#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "core/fnv_hash.h"
#include "core/redo_record.h"
#include "core/temporary_file.h"

namespace tarkelo {

namespace {

constexpr std::string_view kMagic = "TARKELO-REDO 1\n";
constexpr std::string_view kChecksumKey = "\nchecksum ";
constexpr std::string_view kRecordSuffix = ".redo";

// The checksum (FnvHex) tells a whole record from one cut short or damaged on disk. It runs at
// about 1 GB/s, so a 1 MiB file's record costs ~1 ms on top of its two writes.

std::string RecordName(dev_t device, ino_t inode) {
    // The name depends only on the file's identity, so a file has at most one record and a newer
    // one replaces it by rename. Device 2049 and inode 77 give "2049-77.redo".
    return std::to_string(static_cast<unsigned long long>(device)) + "-" +
           std::to_string(static_cast<unsigned long long>(inode)) + std::string(kRecordSuffix);
}

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// Makes the folder and the missing ones above it (0700, as a user's state folders are).
void MakeFolders(const std::string& folder) {
    // Ends the recursion at the first folder that exists. A failed mkdir below is not reported;
    // PrivateFolder's lstat notices that the folder is missing.
    if (::access(folder.c_str(), F_OK) == 0 || errno != ENOENT)
        return;
    const std::string parent = DirectoryOf(folder);
    // DirectoryOf returns "/" for "/" and "." for ".", so this test keeps the recursion from
    // running on without end.
    if (parent != folder)
        MakeFolders(parent);
    ::mkdir(folder.c_str(), 0700);
}

// A folder of this user's that nobody else may enter (not a link to one); made when missing.
bool PrivateFolder(const std::string& folder) {
    MakeFolders(folder);
    struct stat info {};
    // lstat does not follow a link, so a link fails the directory test. Mode 0700 passes; 0750
    // leaves 050 under the mask and is refused.
    return ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

struct Record {
    pid_t writer = 0;
    RedoTarget target;
    // Points into the bytes given to ParseRecord, which must outlive the record; FinishRecord
    // holds them until the replay is over.
    std::string_view content;
};

// Reads "<key> <number>\n" at `at`.
bool ReadNumber(std::string_view bytes, std::size_t& at, std::string_view key,
                unsigned long long& value) {
    // The key is compared first: once it matches, at + key.size() lies within bytes and the second
    // substr cannot throw.
    if (bytes.substr(at, key.size()) != key || bytes.substr(at + key.size(), 1) != " ")
        return false;
    at += key.size() + 1;
    const std::size_t end = bytes.find('\n', at);
    // The largest 64-bit number has 20 digits. On failure `at` may already stand past the key, so
    // a caller has to give up the whole record.
    if (end == std::string_view::npos || end == at || end - at > 20)
        return false;
    value = 0;
    for (const char c : bytes.substr(at, end - at)) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<unsigned long long>(c - '0');
    }
    at = end + 1;
    return true;
}

// A record whose checksum is whole; nothing for a record cut short or damaged.
std::optional<Record> ParseRecord(std::string_view bytes) {
    // The content may itself contain the checksum key, so the last one counts: WriteRedoRecord
    // puts only hex digits and a newline after it.
    const std::size_t checksumAt = bytes.rfind(kChecksumKey);
    if (!bytes.starts_with(kMagic) || checksumAt == std::string_view::npos ||
        bytes.substr(checksumAt + kChecksumKey.size()) !=
            FnvHex(bytes.substr(0, checksumAt)) + "\n")
        return std::nullopt;
    const std::string_view body = bytes.substr(0, checksumAt);
    std::size_t at = kMagic.size();
    unsigned long long pid = 0, device = 0, inode = 0, pathLength = 0, length = 0;
    // ReadNumber leaves `at` within body, so the subtraction cannot wrap, whereas adding a huge
    // pathLength to `at` could.
    if (!ReadNumber(body, at, "pid", pid) || !ReadNumber(body, at, "device", device) ||
        !ReadNumber(body, at, "inode", inode) || !ReadNumber(body, at, "path", pathLength) ||
        pathLength > body.size() - at)
        return std::nullopt;
    Record record;
    record.writer = static_cast<pid_t>(pid);
    record.target.device = static_cast<dev_t>(device);
    record.target.inode = static_cast<ino_t>(inode);
    // Taken by length and not up to a newline, because a file name may contain one.
    record.target.path = std::string(body.substr(at, pathLength));
    at += pathLength;
    if (body.substr(at, 1) != "\n")
        return std::nullopt;
    ++at;
    if (!ReadNumber(body, at, "length", length) || length != body.size() - at)
        return std::nullopt;
    record.content = body.substr(at);
    return record;
}

// Done and Dropped both let FinishRecord remove the record; Kept leaves it for a later attempt,
// after a failure that may pass.
enum class Replay { Done, Dropped, Kept };

// Writes the record's content into its file when that file is still the one it was.
Replay ReplayRecord(const Record& record) {
    // Opened without O_TRUNC, because the identity is checked only after opening and a different
    // file found here must keep its content. O_NONBLOCK keeps a FIFO in its place from blocking
    // the start.
    const int fd =
        ::open(record.target.path.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0) {
        // Gone, or a link now stands in its place: the file this record rewrote is no more.
        return (errno == ENOENT || errno == ELOOP || errno == ENOTDIR) ? Replay::Dropped
                                                                       : Replay::Kept;
    }
    FileDescriptor file(fd);
    struct stat opened {};
    if (::fstat(file.get(), &opened) != 0)
        return Replay::Kept;
    if (!S_ISREG(opened.st_mode) || opened.st_dev != record.target.device ||
        opened.st_ino != record.target.inode)
        return Replay::Dropped;  // replaced meanwhile: the newer file stays as it is
    int errorNumber = 0;
    // The whole content is written from offset 0 and the file then cut to its length, so a replay
    // that is itself interrupted can simply be repeated.
    if (!WriteAll(file.get(), record.content, errorNumber) ||
        ::ftruncate(file.get(), static_cast<off_t>(record.content.size())) != 0 ||
        ::fsync(file.get()) != 0 || file.Close() != 0)
        return Replay::Kept;
    return Replay::Done;
}

// Replays one record file unless the save that wrote it still runs. True when a file was
// written again.
bool FinishRecord(const std::string& folder, const std::string& name) {
    const std::string path = folder + "/" + name;
    FileError ignored;
    const std::optional<std::string> bytes = ReadRegularFile(path, ignored);
    if (!bytes)
        return false;
    const std::optional<Record> record = ParseRecord(*bytes);
    // A record of this very process is replayed, since WriteInPlace leaves one when it fails
    // midway. One of another running process is left alone, as that save may still be writing.
    if (record && record->writer != ::getpid() && ProcessRuns(record->writer))
        return false;
    const Replay replay = record ? ReplayRecord(*record) : Replay::Dropped;
    if (replay == Replay::Kept)
        return false;
    // Comes after the replay's fsync; removed earlier, the record would be missing if a crash hit
    // during the rewrite.
    RemoveRedoRecord(folder, path);
    return replay == Replay::Done;
}

}  // namespace

std::string RedoFolder() {
    const std::string stateHome = Environment("XDG_STATE_HOME");
    const std::string home = Environment("HOME");
    std::string folder;
    if (!stateHome.empty() && stateHome.front() == '/')
        folder = stateHome + "/tarkelo";
    else if (!home.empty() && home.front() == '/')
        folder = home + "/.local/state/tarkelo";
    else
        return {};
    return PrivateFolder(folder) ? folder : std::string();
}

Result<std::string, FileError> WriteRedoRecord(const std::string& folder, const RedoTarget& target,
                                               std::string_view content) {
    std::string record(kMagic);
    record += "pid " + std::to_string(::getpid()) + "\n";
    record += "device " + std::to_string(static_cast<unsigned long long>(target.device)) + "\n";
    record += "inode " + std::to_string(static_cast<unsigned long long>(target.inode)) + "\n";
    record += "path " + std::to_string(target.path.size()) + "\n" + target.path + "\n";
    record += "length " + std::to_string(content.size()) + "\n";
    record += content;
    const std::string checksum = FnvHex(record);
    record += kChecksumKey;
    record += checksum;
    record += '\n';

    const std::string name = RecordName(target.device, target.inode);
    std::string path = folder + "/" + name;
    // The file that failed is the record, in a folder of its own that may be full while the
    // target's is not: the operator is told which one, not only the target's name.
    const auto failed = [&path](FileError error) {
        error.text = "zaznam pro obnovu " + path + " nelze zapsat: " + error.text;
        return Failure{std::move(error)};
    };
    int errorNumber = 0;
    std::optional<TemporaryFile> temporary = CreateTemporaryFile(folder, name, 0600, errorNumber);
    if (!temporary)
        return failed(SystemError(errorNumber));
    if (Result<void, FileError> replaced =
            ReplaceWithTemporary(std::move(*temporary), path, record);
        !replaced)
        return failed(replaced.error());
    return path;
}

void RemoveRedoRecord(const std::string& folder, const std::string& record) {
    if (::unlink(record.c_str()) == 0)
        SyncDirectory(folder);
}

void FinishInterruptedWrite(const std::string& folder, dev_t device, ino_t inode) {
    const std::string name = RecordName(device, inode);
    if (::faccessat(AT_FDCWD, (folder + "/" + name).c_str(), F_OK, AT_SYMLINK_NOFOLLOW) == 0)
        FinishRecord(folder, name);
}

int RecoverInterruptedWrites() {
    const std::string folder = RedoFolder();
    if (folder.empty())
        return 0;
    RemoveStaleTemporaries(folder, std::nullopt);
    // Names are gathered before any record is handled, because FinishRecord removes files from the
    // folder being listed.
    std::vector<std::string> names;
    if (DIR* listing = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(listing)) {
            const std::string_view name = entry->d_name;
            if (!name.starts_with('.') && name.ends_with(kRecordSuffix))
                names.emplace_back(name);
        }
        ::closedir(listing);
    }
    int finished = 0;
    for (const std::string& name : names) finished += FinishRecord(folder, name) ? 1 : 0;
    return finished;
}

}  // namespace tarkelo
