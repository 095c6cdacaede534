#pragma once

#include <string>

namespace tarkelo::testing {

// Who runs a command: this process's user, or "nobody" (with no groups, or in the group "users")
// when the tests run as root. Write protection only stops an ordinary user, so permission cases
// run their operation as "nobody" through setpriv.
enum class RunAs { Self, Nobody, NobodyInUsers };

struct CommandResult {
    int exitCode = -1;   // -1: did not end normally
    std::string output;  // standard output and standard error together
};

// Runs `command` through the shell from the root folder (so the test's own folders are no
// working directory), as `user` when the tests run as root.
CommandResult RunCommand(const std::string& command, RunAs user = RunAs::Self);

// Why commands cannot run as `user` here, in the system's words (no setpriv, or a system that
// refuses to switch users, as some containers do); empty when they can, and always for
// RunAs::Self and when the tests do not run as root. Tests that need the user skip with it.
std::string UserRefused(RunAs user);

}  // namespace tarkelo::testing
