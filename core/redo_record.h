#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

#include "core/file_content.h"
#include "core/result.h"

// Redo records make a write in place crash-safe. Before a file is rewritten where it stands, its
// new content goes whole, with a checksum, to a record in a folder only the user can write, and
// reaches the disk; the record goes once the file itself is on disk. A save cut short by a crash,
// a kill or a power cut leaves the record, and the next start (or the next save of that file)
// writes the content again. A record cut short itself fails its checksum and is dropped: the
// write in place had not begun.
namespace tarkelo {

// The file a record rewrites: its path (links resolved) and its identity, so that a file put in
// its place meanwhile (a new file, another inode) is never overwritten.
struct RedoTarget {
    std::string path;
    dev_t device = 0;
    ino_t inode = 0;
};

// $XDG_STATE_HOME/tarkelo (when that is an absolute path), else ~/.local/state/tarkelo, made
// with mode 0700 when missing. Empty when it cannot be made or is not private: not a folder of
// this user's, or open to others (group or others bits); records are then not written.
std::string RedoFolder();

// Writes the record for `target` durably (replacing an older one for the same file), the way
// every file of ours is replaced (ReplaceWithTemporary). Returns the record's path, or why it
// could not be written.
Result<std::string, FileError> WriteRedoRecord(const std::string& folder, const RedoTarget& target,
                                               std::string_view content);

// Removes the record once the file it rewrote is on disk.
void RemoveRedoRecord(const std::string& folder, const std::string& record);

// Finishes the interrupted write of the file with this identity, if a save that is no longer
// running left a record for it.
void FinishInterruptedWrite(const std::string& folder, dev_t device, ino_t inode);

// Finishes every interrupted write of this user's (at start-up, before the settings are read)
// and removes the temporary files of records whose writer was killed. Returns how many files
// were written again.
int RecoverInterruptedWrites();

}  // namespace tarkelo
