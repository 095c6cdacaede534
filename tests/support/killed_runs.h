#pragma once

#include <functional>
#include <string>
#include <vector>

#include "run_command.h"

namespace tarkelo::testing {

// What a series of runs killed at random moments left behind.
struct KilledRunsTally {
    int tries = 0;
    int killed = 0;  // ended by the SIGKILL, not by finishing first
    int damaged = 0;
    std::string firstDamage;  // what `check` said of the first damaged result, and the seed
    unsigned seed = 0;        // of the kill moments (test_seed.h)
};

// Runs `command` (the program's path and its arguments, as `user` when the tests run as root)
// `tries` times. Before each run `prepare` sets the files up; each run gets a SIGKILL after a
// random delay of up to 1.2 times an uninterrupted run's length (measured first), so kills fall
// before, during and after its work; the delays are drawn from TestSeed()'s seed. After each run
// `check` returns an empty text when the result is whole, or what is wrong with it.
// `killedAtLeast`: runs go on past `tries` (up to three times as many) until that many were
// killed before their end. The length is measured on a machine that may be busier then than
// later (a shared CI machine), and a kill after the end tests nothing.
KilledRunsTally KillAtRandomMoments(const std::vector<std::string>& command, RunAs user, int tries,
                                    const std::function<void()>& prepare,
                                    const std::function<std::string()>& check,
                                    int killedAtLeast = 0);

}  // namespace tarkelo::testing
