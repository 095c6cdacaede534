#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "job/fields.h"

namespace tarkelo::dryrun {

struct Options {
    std::vector<std::pair<Field, std::string>> sets;  // --set FIELD=TEXT, in order
    std::optional<char> separator;                    // --separator C; the locale's otherwise
    long long ticks = 100000;                         // --ticks N
    bool controllerAnswers = true;                    // --controller ok|none
    std::string scenarioPath;                         // --scenario FILE
    bool noStart = false;                             // --no-start
    std::string settingsPath;                         // --settings FILE
    std::string portName;                             // --port NAME: run in real time on that port
    std::optional<int> intervalMs;                    // --interval MS: the tick period
    std::string jobFile;
};

// Parses the command line. Throws std::invalid_argument with a message for bad usage.
Options ParseOptions(const std::vector<std::string>& args);

extern const char* const kUsage;

}  // namespace tarkelo::dryrun
