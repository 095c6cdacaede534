#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarkelo {

// Why a file could not be read or written: the system's error number and the text an operator
// reads after the program's own message ("Permission denied", "Not a regular file").
struct FileError {
    int number = 0;
    std::string text;
};

// What a FIFO, a terminal or a device in a file's place gives ("Not a regular file").
FileError NotARegularFile();

// The whole content of the regular file at path. Opening never blocks and nothing but a regular
// file is read, so a FIFO, a terminal or /dev/zero in a file's place gives an error instead of a
// frozen program or a read without end. Links and the file's owner go by the rule of every file
// the program keeps (core/file_trust.h): a refused file gives its refusal, nothing of it read.
std::optional<std::string> ReadRegularFile(const std::string& path, FileError& error);

// ReadRegularFile for the file the operator named (a job file picked in a dialog or kept in
// Setup.ini): opened as asked, links followed, whoever owns it.
std::optional<std::string> ReadFileAsAsked(const std::string& path, FileError& error);

// Replaces the whole content of the file at path; every save of a job file and of Setup.ini goes
// through here, so these rules hold for all of them:
// - A symbolic link is followed and the file it leads to is written; a link that leads nowhere
//   gets its target created, as a write in place would. Another user's link in a folder a group
//   or everybody may write, and another user's file in a public folder (/tmp), are refused by the
//   rule of every file the program keeps (core/file_trust.h), and nothing is written.
// - A file its owner may not write (no owner write bit) is refused with EACCES, for root too, and
//   so is any file the user may not write.
// - Only regular files are written: a directory, FIFO or device gives an error and stays as is.
// - The new content goes to a temporary file beside the target, is flushed to disk and renamed
//   over it, so a crash, a kill or a full disk leaves the old content or the new, never a mix.
//   The replacement keeps the file's owner, group and mode.
// - When that cannot be done without losing something (the folder refuses new files but the file
//   itself is writable, or the replacement could not keep the owner, group or mode of a shared
//   file), the file is written in place instead, once the disk is known to have room for the new
//   content. A redo record in the user's private state folder holds the new content until the
//   file is on disk (core/redo_record.h), so a crash during the write in place is finished at the
//   next start or the next save of that file, never left torn.
// - Temporary files have unpredictable names (core/temporary_file.h). Those of ours that a killed
//   save left beside the target (their process is gone) are removed; no failure leaves a
//   temporary file behind.
// Returns nothing on success.
std::optional<FileError> ReplaceFileContent(const std::string& path, std::string_view content);

}  // namespace tarkelo
