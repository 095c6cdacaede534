#pragma once

#include <optional>
#include <string>

#include "core/file_io.h"

namespace tarkelo {

// One window per settings file: the lock a running copy holds on its settings file for the
// process's life (an advisory flock, so a crash or a kill releases it and the next start takes
// it over). The lock file is "<settings file>.lock" beside the settings file, links resolved, so
// two names of one file share one lock; where the user may not create it there (a folder of
// root's) it is $XDG_RUNTIME_DIR/tarkelo/settings-<hash of the path>.lock, or the same name in
// the user's state folder without a runtime folder.
class SettingsLock {
  public:
    explicit SettingsLock(FileDescriptor file, std::string path)
        : file_(std::move(file)), path_(std::move(path)) {}
    const std::string& Path() const { return path_; }

  private:
    FileDescriptor file_;
    std::string path_;
};

struct SettingsLockOutcome {
    std::optional<SettingsLock> lock;
    // Why the program must not run (Czech, for the operator): another copy holds the lock, or
    // the lock file is not one to trust. Empty when it may run.
    std::string refusal;
    // Why there is no lock although the program may run (no place for a lock file at all).
    std::string warning;
};

// Takes the lock of the settings file at `settingsPath` without waiting.
SettingsLockOutcome LockSettingsFile(const std::string& settingsPath);

// The lock file of the settings file at `settingsPath`.
std::string SettingsLockPath(const std::string& settingsPath);

}  // namespace tarkelo
