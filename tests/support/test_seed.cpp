/*
 * Reads the numbers that steer randomised tests from environment variables, falling back to the
 * clock or the usual count. A value counts only when the conversion consumed something and stopped
 * at the end of the text, so "" and "12x" are passed over.
 */
#include "test_seed.h"

#include <chrono>
#include <cstdlib>

namespace tarkelo::testing {

unsigned TestSeed(unsigned salt) {
    if (const char* given = std::getenv("TARKELO_TEST_SEED")) {
        char* end = nullptr;
        const unsigned long seed = std::strtoul(given, &end, 10);
        if (end != given && *end == '\0')
            return static_cast<unsigned>(seed);
    }
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    // Salts 0 and 1 in the same microsecond give seeds 7919 apart, before the remainder.
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now).count();
    // Kept short, so the number is easy to copy from a failure.
    return static_cast<unsigned>((micros + salt * 7919u) % 1000000000u);
}

std::string SeedNote(unsigned seed) {
    const std::string number = std::to_string(seed);
    return "seed " + number + ", TARKELO_TEST_SEED=" + number + " replays it";
}

int StressCount(const char* variable, int usual) {
    if (const char* given = std::getenv(variable)) {
        char* end = nullptr;
        const long count = std::strtol(given, &end, 10);
        // With `usual` 20, "50" gives 50, while "5" and "2000000" both give 20.
        if (end != given && *end == '\0' && count > usual && count <= 1'000'000)
            return static_cast<int>(count);
    }
    return usual;
}

}  // namespace tarkelo::testing
