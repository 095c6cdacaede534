/*
 * Builds one shell line, runs it through popen and collects its output and exit code.
 */
#include "run_command.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

namespace tarkelo::testing {

CommandResult RunCommand(const std::string& command, RunAs user) {
    std::string line = "cd / && ";
    if (geteuid() == 0 && user == RunAs::Nobody)
        line += "setpriv --reuid=nobody --regid=nogroup --clear-groups ";
    if (geteuid() == 0 && user == RunAs::NobodyInUsers)
        line += "setpriv --reuid=nobody --regid=nogroup --groups=users ";
    line += command + " 2>&1";
    CommandResult result;
    FILE* pipe = popen(line.c_str(), "r");
    if (pipe == nullptr)
        return result;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) result.output += buffer;
    // The output is read to its end first; pclose then waits for the shell. After an end by
    // signal, exitCode keeps its -1.
    const int status = pclose(pipe);
    if (WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    return result;
}

}  // namespace tarkelo::testing
