#pragma once

#include <string>

namespace tarkelo::testing {

// The seed of a test's random choices (kill moments and the like): TARKELO_TEST_SEED when it is
// set, so that a failure can be replayed, else one taken from the clock, so that every run tries
// other moments. `salt` keeps tests started in the same instant apart; a seed given in the
// environment is used as it is.
unsigned TestSeed(unsigned salt = 0);

// "seed 12345, TARKELO_TEST_SEED=12345 replays it": for every failure message of a seeded test.
std::string SeedNote(unsigned seed);

// How many rounds a kill or unplug test tries: `usual` (the count of every ordinary run, CI's
// among them) unless the environment variable `variable` holds a larger whole number, as
// scripts/stress sets it for the long runs.
int StressCount(const char* variable, int usual);
inline constexpr const char* kStressRounds = "TARKELO_STRESS_ROUNDS";
inline constexpr const char* kStressUnplugs = "TARKELO_STRESS_UNPLUGS";

}  // namespace tarkelo::testing
