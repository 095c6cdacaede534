/*
 * Reads and writes whole job files and turns a failure into an Error the operator can read.
 * LoadJobFile is ReadJobFile followed by NormalizeLineBreaks; SaveJobFile converts nothing, so its
 * text must already hold the line breaks the file is to have. Both failure messages show the path
 * through FullPath.
 */
#include "job/job_file.h"

#include <filesystem>
#include <optional>
#include <system_error>

#include "core/error.h"
#include "core/file_content.h"

namespace tarkelo {

namespace {

namespace fs = std::filesystem;

// The path as the operator's messages show it: absolute and without "." or ".." steps.
std::string FullPath(const std::string& path) {
    // Taken as a code, since an exception here would replace the message being built.
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    if (error)
        return path;
    // Works on the text of the path alone, so it also serves a file that doesn't exist.
    return absolute.lexically_normal().string();
}

[[noreturn]] void ThrowCannotOpen(const std::string& path, const FileError& error) {
    throw Error("Cannot open file \"" + FullPath(path) + "\". " + error.text);
}

[[noreturn]] void ThrowCannotCreate(const std::string& path, const FileError& error) {
    throw Error("Cannot create file \"" + FullPath(path) + "\". " + error.text);
}

}  // namespace

std::string NormalizeLineBreaks(std::string_view text) {
    std::string result;
    result.reserve(text.size() + text.size() / 16);
    for (std::size_t pos = 0; pos < text.size(); ++pos) {
        const char c = text[pos];
        if (c == '\r') {
            // Skips the LF of a CR LF pair so that it doesn't count as a second break: CR CR LF is
            // two breaks, not three.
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

std::string ReadJobFile(const std::string& path) {
    FileError error;
    std::optional<std::string> contents = ReadFileAsAsked(path, error);
    if (!contents)
        ThrowCannotOpen(path, error);
    return std::move(*contents);
}

std::string LoadJobFile(const std::string& path) {
    return NormalizeLineBreaks(ReadJobFile(path));
}

void SaveJobFile(const std::string& path, std::string_view text) {
    if (const std::optional<FileError> error = ReplaceFileContent(path, text))
        ThrowCannotCreate(path, *error);
}

}  // namespace tarkelo
