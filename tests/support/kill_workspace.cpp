/*
 * Lays out a folder where a program can run as "nobody" and be killed, and has interrupted writes
 * recovered before each result is judged. The KillWorkspace constructor makes the folder, the
 * probe's copy and the state folder; KillAndRecover hands KillAtRandomMoments a check that first
 * calls RecoverInterruptedWrites and then the caller's own `check`.
 */
#include "kill_workspace.h"

#include <pwd.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "acting_user.h"
#include "core/redo_record.h"

namespace tarkelo::testing {
namespace {

namespace fs = std::filesystem;

fs::path MemoryOrTemporary() {
    std::error_code noShm;
    return fs::is_directory("/dev/shm", noShm) ? fs::path("/dev/shm") : fs::temp_directory_path();
}

std::string MadeFor(const TempDir& base, const std::string& name) {
    return base.File(name);
}

}  // namespace

KillWorkspace::KillWorkspace(const std::string& probeProgram)
    : base_(MemoryOrTemporary()),
      probe_(MadeFor(base_, fs::path(probeProgram).filename().string())),
      state_(MadeFor(base_, "state")),
      stateHome_("XDG_STATE_HOME", state_) {
    // mkdtemp opens the folder to its owner alone; "nobody" has to pass through it to reach the
    // probe and the state folder.
    fs::permissions(base_.Path(), fs::perms(0755));
    fs::copy_file(probeProgram, probe_);
    fs::permissions(probe_, fs::perms(0755));
    fs::create_directory(state_);
    const passwd* nobody = getpwnam("nobody");
    if (geteuid() == 0 &&
        (nobody == nullptr || chown(state_.c_str(), nobody->pw_uid, nobody->pw_gid) != 0))
        throw std::runtime_error("cannot give " + state_ + " to nobody");
}

KilledRunsTally KillAndRecover(const std::vector<std::string>& command, RunAs user, int tries,
                               const std::function<void()>& prepare,
                               const std::function<std::string()>& check) {
    return KillAtRandomMoments(command, user, tries, prepare, [&] {
        {
            // The inner block ends the switch before `check`, which so runs with this process's
            // own ids.
            const ActingUser operatorUser(user);
            RecoverInterruptedWrites();
        }
        return check();
    });
}

}  // namespace tarkelo::testing
