#include "settings/profile_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "core/ascii.h"
#include "core/error.h"
#include "core/file_content.h"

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

// The settings error's own text, then why in the system's words, so that a full disk and a
// refused permission read apart: "Unable to write to /x/Setup.ini (No space left on device)".
[[noreturn]] void ThrowUnableToWrite(const std::string& path, const FileError& reason) {
    std::string message = "Unable to write to " + path;
    if (!reason.text.empty())
        message += " (" + reason.text + ")";
    throw Error(message);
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
    FileError ignored;
    std::optional<std::string> bytes = ReadRegularFile(path, ignored);
    return bytes ? ProfileText(std::move(*bytes)) : ProfileText();
}

ProfileFileUpdate::ProfileFileUpdate(std::string path) : path_(std::move(path)) {
    // Writing without the file's lines would lose them, so a file that exists must be readable.
    FileError error;
    std::optional<std::string> bytes = ReadRegularFile(path_, error);
    if (bytes)
        text_ = ProfileText(std::move(*bytes));
    else if (error.number != ENOENT)
        Fail(error);
}

void ProfileFileUpdate::Commit() {
    if (const std::optional<FileError> failure = ReplaceFileContent(path_, text_.Bytes()))
        Fail(*failure);
}

void ProfileFileUpdate::Fail(const FileError& reason) const {
    ThrowUnableToWrite(path_, reason);
}

}  // namespace tarkelo
