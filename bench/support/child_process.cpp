/*
 * Starts a program, reads its piped output line by line and waits for its end. Spawn sets the pid
 * and the read end that the other methods work on. A pid above 0 means a child not yet reaped;
 * Wait sets it back to -1, so no later call signals a number the system may have given to another
 * process.
 */
#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

extern char** environ;

namespace tarkelo::bench {

std::string SelfPath() {
    char self[4096] = {};
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    return length > 0 ? std::string(self, static_cast<std::size_t>(length)) : std::string();
}

ChildProcess::~ChildProcess() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (output_ >= 0)
        close(output_);
}

bool ChildProcess::Spawn(const std::vector<std::string>& arguments, bool captureOutput) {
    int pipeEnds[2] = {-1, -1};
    // Close-on-exec keeps both pipe ends out of the child; the copy that dup2 puts on its standard
    // output does not inherit the flag.
    if (captureOutput && pipe2(pipeEnds, O_CLOEXEC) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (captureOutput)
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    started_ = Clock::now();
    const int failed = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (captureOutput) {
        // While the parent held this write end, read would never report the end of the output.
        close(pipeEnds[1]);
        output_ = pipeEnds[0];
    }
    if (failed != 0)
        pid_ = -1;
    return failed == 0;
}

std::optional<std::string> ChildProcess::ReadLine(Clock::time_point deadline) {
    while (output_ >= 0) {
        const auto end = buffered_.find('\n');
        if (end != std::string::npos) {
            std::string line = buffered_.substr(0, end);
            buffered_.erase(0, end + 1);
            return line;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return std::nullopt;
        pollfd ready{output_, POLLIN, 0};
        // Waits at most a second at a time, which also keeps the cast to int in range; after a
        // timeout or an interrupting signal the loop works out the time left again.
        const int polled =
            poll(&ready, 1, static_cast<int>(std::min<long long>(left.count(), 1000)));
        if (polled < 0 && errno != EINTR)
            return std::nullopt;
        if (polled <= 0)
            continue;
        char buffer[512];
        const ssize_t got = read(output_, buffer, sizeof buffer);
        if (got <= 0)
            return std::nullopt;
        buffered_.append(buffer, static_cast<std::size_t>(got));
    }
    return std::nullopt;
}

bool ChildProcess::Running() const {
    if (pid_ <= 0)
        return false;
    siginfo_t info{};
    // With WNOHANG the call also succeeds while the child runs, and then si_pid stays 0; WNOWAIT
    // leaves an ended child to be reaped later.
    return waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == 0;
}

void ChildProcess::Terminate() {
    if (pid_ > 0)
        kill(pid_, SIGTERM);
}

int ChildProcess::Wait(Clock::time_point deadline) {
    if (pid_ <= 0)
        return -1;
    int status = 0;
    // 0 means still running; looking every 5 ms lets the deadline be checked in between.
    while (waitpid(pid_, &status, WNOHANG) == 0) {
        if (Clock::now() >= deadline) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace tarkelo::bench
