#include "settings/profile_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "core/ascii.h"
#include "core/error.h"

namespace tarkelo {
namespace {

constexpr std::string_view kNewLineBreak = "\r\n";

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}
bool IsLineBreak(char c) {
    return c == '\r' || c == '\n';
}

std::string_view TrimBlanks(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsBlank(text[begin])) ++begin;
    while (end > begin && IsBlank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

// One line of the text: [begin, end) is its text, [end, next) its line break (empty on a last
// line without one).
struct Line {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::size_t next = 0;
};

// Walks the lines of a text in order. Where the next CR and the next LF stand is looked up with
// memchr and remembered, so that a file with only one kind of line break is not searched to its
// end for the other kind at every line (which would take quadratic time).
class LineScanner {
  public:
    explicit LineScanner(std::string_view bytes) : bytes_(bytes) {}

    bool Next(Line& line) {
        if (pos_ >= bytes_.size())
            return false;
        const std::size_t end = std::min(Find('\r', nextCr_), Find('\n', nextLf_));
        std::size_t next = end;
        if (next < bytes_.size()) {
            const bool crLf =
                bytes_[next] == '\r' && next + 1 < bytes_.size() && bytes_[next + 1] == '\n';
            next += crLf ? 2 : 1;
        }
        line = {pos_, end, next};
        pos_ = next;
        return true;
    }

  private:
    static constexpr std::size_t kUnknown = static_cast<std::size_t>(-1);

    std::size_t Find(char c, std::size_t& cached) const {
        if (cached != kUnknown && cached >= pos_)
            return cached;
        const void* hit = std::memchr(bytes_.data() + pos_, c, bytes_.size() - pos_);
        cached = hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - bytes_.data())
                     : bytes_.size();
        return cached;
    }

    std::string_view bytes_;
    std::size_t pos_ = 0;
    mutable std::size_t nextCr_ = kUnknown;
    mutable std::size_t nextLf_ = kUnknown;
};

// The name of a section line, nullopt for any other line.
std::optional<std::string_view> SectionName(std::string_view text) {
    std::size_t open = 0;
    while (open < text.size() && IsBlank(text[open])) ++open;
    if (open == text.size() || text[open] != '[')
        return std::nullopt;
    const std::size_t close = text.find(']', open + 1);
    if (close == std::string_view::npos)
        return std::nullopt;
    return TrimBlanks(text.substr(open + 1, close - open - 1));
}

bool IsBlankLine(std::string_view text) {
    for (char c : text) {
        if (!IsBlank(c))
            return false;
    }
    return true;
}

// Where a key stands, or where it would go.
struct KeyPlace {
    bool sectionFound = false;
    bool keyFound = false;
    std::size_t valueBegin = 0;  // key found: just after its "="
    std::size_t valueEnd = 0;    // key found: the end of its line's text
    Line lastNonBlank;           // section found: its last non-blank line (maybe the section line)
};

KeyPlace FindKey(std::string_view bytes, std::string_view section, std::string_view key) {
    KeyPlace place;
    bool inSection = false;
    LineScanner lines(bytes);
    for (Line line; lines.Next(line);) {
        const std::string_view text = bytes.substr(line.begin, line.end - line.begin);
        if (const auto name = SectionName(text)) {
            if (inSection)
                break;  // the first section of the name is the only one that counts
            if (SameNameIgnoringAsciiCase(*name, section)) {
                inSection = place.sectionFound = true;
                place.lastNonBlank = line;
            }
            continue;
        }
        if (!inSection)
            continue;
        if (!IsBlankLine(text))
            place.lastNonBlank = line;
        const std::size_t equals = text.find('=');
        if (equals == std::string_view::npos)
            continue;
        if (SameNameIgnoringAsciiCase(TrimBlanks(text.substr(0, equals)), key)) {
            place.keyFound = true;
            place.valueBegin = line.begin + equals + 1;
            place.valueEnd = line.end;
            return place;
        }
    }
    return place;
}

std::string_view OneLineOf(std::string_view value) {
    return value.substr(0, std::min(value.find_first_of("\r\n"), value.size()));
}

[[noreturn]] void ThrowUnableToWrite(const std::string& path) {
    throw Error("Unable to write to " + path);
}

// The whole content of an open file; nullopt when a read fails.
std::optional<std::string> ReadAll(int fd, off_t sizeHint) {
    std::string bytes;
    if (sizeHint > 0)
        bytes.reserve(static_cast<std::size_t>(sizeHint));
    char buffer[65536];
    for (;;) {
        const ssize_t count = read(fd, buffer, sizeof buffer);
        if (count == 0)
            return bytes;
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        bytes.append(buffer, static_cast<std::size_t>(count));
    }
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t count = write(fd, bytes.data(), bytes.size());
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
    return true;
}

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

// A symbolic link at path leads to the file that is meant; a dangling one is replaced.
std::string FollowLink(const std::string& path) {
    struct stat status;
    if (lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
        return path;
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved) == nullptr)
        return path;
    return resolved;
}

}  // namespace

std::string ProfileText::ReadString(std::string_view section, std::string_view key,
                                    std::string_view fallback) const {
    const KeyPlace place = FindKey(bytes_, section, key);
    if (!place.keyFound)
        return std::string(fallback);
    std::string_view value = TrimBlanks(
        std::string_view(bytes_).substr(place.valueBegin, place.valueEnd - place.valueBegin));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    return std::string(value.substr(0, kMaxProfileValueLength));
}

void ProfileText::WriteString(std::string_view section, std::string_view key,
                              std::string_view value) {
    value = OneLineOf(value);
    const KeyPlace place = FindKey(bytes_, section, key);
    if (place.keyFound) {
        bytes_.replace(place.valueBegin, place.valueEnd - place.valueBegin, value);
        return;
    }
    std::string added;
    std::size_t at = bytes_.size();
    if (place.sectionFound) {
        const Line& last = place.lastNonBlank;
        at = last.next;
        if (last.next == last.end)
            added += kNewLineBreak;  // the file's last line had no break
    } else {
        if (!bytes_.empty() && !IsLineBreak(bytes_.back()))
            added += kNewLineBreak;
        added += '[';
        added += section;
        added += ']';
        added += kNewLineBreak;
    }
    added += key;
    added += '=';
    added += value;
    added += kNewLineBreak;
    bytes_.insert(at, added);
}

ProfileText ReadProfileFile(const std::string& path) {
    // Non-blocking, so that a FIFO in the file's place cannot hang the program.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return {};
    std::optional<std::string> bytes;
    struct stat status;
    if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode))
        bytes = ReadAll(fd, status.st_size);
    close(fd);
    return bytes ? ProfileText(std::move(*bytes)) : ProfileText();
}

ProfileFileUpdate::ProfileFileUpdate(std::string path)
    : path_(std::move(path)), target_(FollowLink(path_)), directory_(DirectoryOf(target_)) {
    struct stat status;
    if (stat(target_.c_str(), &status) == 0) {
        // The rename could replace a write-protected file; the protection is honoured instead.
        if (!S_ISREG(status.st_mode) || access(target_.c_str(), R_OK | W_OK) != 0)
            Fail();
        const int fd = open(target_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            Fail();
        std::optional<std::string> bytes = ReadAll(fd, status.st_size);
        close(fd);
        if (!bytes)
            Fail();
        text_ = ProfileText(std::move(*bytes));
        existed_ = true;
        mode_ = status.st_mode & 07777;
        owner_ = status.st_uid;
        group_ = status.st_gid;
    } else if (errno != ENOENT) {
        Fail();
    }
    if (access(directory_.c_str(), W_OK | X_OK) != 0)
        Fail();
}

void ProfileFileUpdate::Commit() {
    static std::atomic<unsigned> counter{0};
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temporary = directory_ + "/." + FileNameOf(target_) + "." + std::to_string(getpid()) + "." +
                    std::to_string(counter++) + ".tmp";
        fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            Fail();
    }
    if (fd < 0)
        Fail();

    bool written = true;
    if (existed_) {
        if (fchown(fd, owner_, group_) != 0) {
            // Only root may give a file away; otherwise the new file belongs to us.
        }
        written = fchmod(fd, mode_) == 0;  // after fchown, which may clear set-id bits
    }
    written = written && WriteAll(fd, text_.Bytes()) && fsync(fd) == 0;
    written = (close(fd) == 0) && written;
    if (!written || rename(temporary.c_str(), target_.c_str()) != 0) {
        unlink(temporary.c_str());
        Fail();
    }
    // The rename itself reaches the disk with the directory.
    const int directoryFd = open(directory_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directoryFd >= 0) {
        fsync(directoryFd);
        close(directoryFd);
    }
}

void ProfileFileUpdate::Fail() const {
    ThrowUnableToWrite(path_);
}

}  // namespace tarkelo
