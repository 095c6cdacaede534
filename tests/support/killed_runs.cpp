/*
 * Starts a program again and again, kills each run after a random delay and counts the results
 * that `check` finds damaged. Uninterrupted runs come first and set the range of the delays. A
 * killed child is reaped before `check` looks at the files, so the check does not race a child
 * that is still writing.
 */
#include "killed_runs.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <random>
#include <thread>

#include "acting_user.h"
#include "test_seed.h"

namespace tarkelo::testing {

namespace {

using Clock = std::chrono::steady_clock;

pid_t Start(const std::vector<std::string>& argv, RunAs user) {
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        // _exit, unlike exit, leaves alone the stdio buffers and exit handlers the child copied
        // from the test process.
        if (chdir("/") != 0 || !BecomeUser(user))
            _exit(126);
        execvp(args[0], args.data());
        _exit(127);
    }
    return child;
}

// True when the child ended by SIGKILL.
bool Reap(pid_t child) {
    int status = 0;
    // A signal can interrupt the wait; giving up then would leave the child unreaped and `status`
    // at 0, counted as not killed.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

}  // namespace

KilledRunsTally KillAtRandomMoments(const std::vector<std::string>& command, RunAs user, int tries,
                                    const std::function<void()>& prepare,
                                    const std::function<std::string()>& check, int killedAtLeast) {
    Clock::duration whole{};
    constexpr int kMeasuredRuns = 3;
    for (int run = 0; run < kMeasuredRuns; ++run) {
        prepare();
        const Clock::time_point start = Clock::now();
        Reap(Start(command, user));
        whole += Clock::now() - start;
    }
    // Multiplies before dividing, to keep the whole microseconds: three runs of 100 ms give 300000
    // * 12 / 30 = 120000, which is 1.2 times their mean.
    const auto longest =
        std::chrono::duration_cast<std::chrono::microseconds>(whole) * 12 / (10 * kMeasuredRuns);

    KilledRunsTally tally;
    tally.seed = TestSeed();
    std::mt19937 random(tally.seed);
    std::uniform_int_distribution<long> delay(0, longest.count());
    for (int run = 0; run < tries || (tally.killed < killedAtLeast && run < 3 * tries); ++run) {
        prepare();
        const pid_t child = Start(command, user);
        if (child <= 0)
            continue;  // no fork: kill(-1) would reach every process the tests may signal
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        // A child that has already finished stays a zombie until Reap, so its pid cannot have
        // passed to another process.
        kill(child, SIGKILL);
        ++tally.tries;
        tally.killed += Reap(child) ? 1 : 0;
        const std::string damage = check();
        if (!damage.empty() && tally.damaged++ == 0)
            tally.firstDamage = damage + " (" + SeedNote(tally.seed) + ")";
    }
    return tally;
}

}  // namespace tarkelo::testing
