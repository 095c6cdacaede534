#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tarkelo {

struct FileError;

// Private-profile (INI) text, kept as the very bytes of the file, so that every line the program
// does not change stays exactly as it was: comments, unknown sections and keys, blank lines, odd
// lines and each line's own line break.
//
// Reading:
// - A line ends at CR LF, at LF or at a lone CR; hand-written files of any of the three kinds read
//   alike. Bytes are bytes: NUL and non-ASCII bytes are ordinary characters.
// - A section line is a line whose first byte after blanks and tabs is "[" and which holds a "]"
//   after it; its name is what stands between the "[" and the first "]", without blanks and tabs
//   around it, and anything after the "]" does not count. A "[" line without "]" is no section
//   line.
// - A key line is any other line that holds a "="; its name is what stands before the first "=",
//   without blanks and tabs around it; its value is the rest of the line, without blanks and tabs
//   at either end, and without one matching pair of single or double quotation marks enclosing it.
//   A ";" after a value is part of the value.
// - Lines that are neither (comments, junk, blank lines, lines before the first section) are
//   passed over.
// - Names match without regard to ASCII case. Of sections with the same name only the first one
//   counts, and of keys with the same name within it only the first one, for reading and writing.
// - `key=` reads as an empty value, not as the default. At most kMaxProfileValueLength bytes of a
//   value are delivered.
//
// Writing:
// - An existing key keeps its line up to and including its "=" byte for byte; the new value
//   follows, then the line's own line break.
// - A missing key goes on a new line right after the last non-blank line of its section (so the
//   blank lines that separate it from the next section stay where they are).
// - A missing section goes, with its key, at the end of the text.
// - New lines end with CR LF, the line break of the platform the files come from; a last line
//   without a line break gets a CR LF before anything is added after it.
// - Values are written as they are, unquoted; an empty value is written as `key=`. A value never
//   spans lines: a value holding CR or LF is written only up to the first of them (which is all
//   that reading would give back), so that it can never turn into lines of its own.
// Section and key names given to the writer hold no "]", "=", CR or LF and do not begin with "[".
class ProfileText {
  public:
    ProfileText() = default;
    explicit ProfileText(std::string bytes) : bytes_(std::move(bytes)) {}

    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view fallback) const;
    void WriteString(std::string_view section, std::string_view key, std::string_view value);

    const std::string& Bytes() const { return bytes_; }

  private:
    std::string bytes_;
};

// A value is read into a buffer of 2048 bytes, terminator included.
constexpr std::size_t kMaxProfileValueLength = 2047;

// The text of the file at path. An absent file, a file that cannot be opened or read, and anything
// that is no regular file (a directory, a device) give an empty text, silently.
ProfileText ReadProfileFile(const std::string& path);

// One operation's change of a file: the constructor reads the file once, the writes go to Text(),
// and Commit() puts the result on disk by the rules of ReplaceFileContent (core/file_content.h):
// never a truncated file, a symbolic link followed, owner, group and mode kept, a write-protected
// file left alone.
class ProfileFileUpdate {
  public:
    // Throws tarkelo::Error("Unable to write to <path> (<reason>)") when the existing file cannot
    // be read (writing without its lines would lose them). Nothing is changed on disk then.
    explicit ProfileFileUpdate(std::string path);

    ProfileText& Text() { return text_; }

    // A missing file is created. Throws tarkelo::Error("Unable to write to <path> (<reason>)"), the
    // reason in the system's words ("Permission denied", "No space left on device"), on any
    // failure, and then the old file is as it was.
    void Commit();

  private:
    [[noreturn]] void Fail(const FileError& reason) const;

    std::string path_;  // as given: the one the message names
    ProfileText text_;
};

}  // namespace tarkelo
