#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

#include "core/file_io.h"
#include "core/result.h"

// Temporary files beside the file they will replace: ".<name>.<pid>.<random>.tmp". The random
// part makes the name unpredictable (nobody can plant a link or a file under it); the process id
// lets a later save tell the leftover of a killed save from the file of one still running.
namespace tarkelo {

struct TemporaryFile {
    FileDescriptor file;
    std::string path;
};

// Creates a new temporary file for `baseName` in `directory` (O_EXCL, so never through a link;
// `mode` less the umask). Nothing when it cannot; `errorNumber` says why.
std::optional<TemporaryFile> CreateTemporaryFile(const std::string& directory,
                                                 std::string_view baseName, mode_t mode,
                                                 int& errorNumber);

// Closes the temporary file if it is still open and removes it: a replacement given up.
void DiscardTemporaryFile(TemporaryFile& temporary);

// Puts `content` in the place of `target` through `temporary`, made beside it: the content is
// written and flushed to disk, the temporary renamed over the target and the folder flushed, so
// the target holds the old content or the new, never a mix, whatever stops the program. On a
// failure the temporary is removed and the target is as it was. Every file the program replaces
// (a save, a redo record) goes through here; it is defined with the saving routine
// (core/file_content_posix.cpp).
Result<void, FileError> ReplaceWithTemporary(TemporaryFile temporary, const std::string& target,
                                             std::string_view content);

// The process id in a temporary name of ours; 0 when the name is not one. With a base name only
// the temporaries of that file count.
pid_t TemporaryOwner(std::string_view name, std::optional<std::string_view> baseName);

// Removes the temporary files in `directory` (of `baseName` only, when given) that this user's
// saves left behind when they were killed: regular files of this user whose process is gone.
void RemoveStaleTemporaries(const std::string& directory, std::optional<std::string_view> baseName);

}  // namespace tarkelo
