#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarkelo::sim {

// How the simulated controller behaves; see UsageText() for the meaning of each option.
struct SimOptions {
    std::string LinkPath;
    int BusyPolls = 0;                  // polls answered BUSY after each command
    int BusyMotor = 0;                  // 0: every motor, else only this one
    std::array<bool, 4> ErrorMotors{};  // indexed by motor number 1..3
    int DelayMs = 0;
    bool Silent = false;
    bool ForgetExclusive = false;  // --forget-exclusive
    int Chunks = 1;
    int ChunkGapMs = 1;
    int NoiseBytes = 0;
    std::int64_t FloodBytes = 0;
    std::uint32_t Seed = 1;
    std::string TracePath;
    bool Help = false;
};

std::string UsageText();

// Reads the command line; returns the options or an error text.
struct ParsedOptions {
    std::optional<SimOptions> Options;
    std::string ErrorText;
};
ParsedOptions ParseOptions(const std::vector<std::string>& arguments);

}  // namespace tarkelo::sim
