/*
 * Runs a shell line through popen, behind setpriv when root asks for another user, and gathers its
 * output and exit code. UserRefused tries `true` the same way and remembers the answer for each
 * user, an empty one included, so asking again starts no process.
 */
#include "run_command.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <map>

namespace tarkelo::testing {

CommandResult RunCommand(const std::string& command, RunAs user) {
    std::string line = "cd / && ";
    if (geteuid() == 0 && user == RunAs::Nobody)
        line += "setpriv --reuid=nobody --regid=nogroup --clear-groups ";
    if (geteuid() == 0 && user == RunAs::NobodyInUsers)
        line += "setpriv --reuid=nobody --regid=nogroup --groups=users ";
    // The shell splits and expands `command` as it stands, so quoting is up to the caller.
    line += command + " 2>&1";
    CommandResult result;
    FILE* pipe = popen(line.c_str(), "r");
    if (pipe == nullptr)
        return result;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) result.output += buffer;
    const int status = pclose(pipe);
    // An exit with 3 gives 3; a shell ended by a signal leaves the -1.
    if (WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    return result;
}

std::string UserRefused(RunAs user) {
    if (geteuid() != 0 || user == RunAs::Self)
        return {};
    static std::map<RunAs, std::string> refusals;
    const auto known = refusals.find(user);
    if (known != refusals.end())
        return known->second;
    const CommandResult tried = RunCommand("true", user);
    std::string refusal;
    if (tried.exitCode != 0)
        refusal = "the system does not let a command run as nobody: " +
                  (tried.output.empty() ? "setpriv failed" : tried.output);
    return refusals[user] = refusal;
}

}  // namespace tarkelo::testing
