#pragma once

#include <string>
#include <vector>

namespace tarkelo::dryrun {

// One scenario action, run at step 3 of tick `tick`, after the controller's answers; or, written
// `TICK+`, once that tick has returned and before the next one (an operator between two ticks).
struct ScenarioAction {
    enum class Kind { Press, Rx, Set, Select, Port, FailWrite, Interval, Motor };
    long long tick = 0;
    bool afterTick = false;
    Kind kind = Kind::Press;
    std::string name;  // button for Press, field for Set, "open"/"closed" for Port, word for Motor
    std::string text;  // bytes for Rx, text for Set (escapes resolved)
    int index = -1;    // line for Select, milliseconds for Interval, motor number for Motor
};

// Parses a scenario: one action per line, `TICK ACTION [ARG]` or `TICK+ ACTION [ARG]`; blank lines
// and lines starting with # are skipped. Throws std::runtime_error naming the line for a malformed
// one.
std::vector<ScenarioAction> ParseScenario(const std::string& content);

// Reads and parses a scenario file. Throws std::runtime_error when it cannot be read.
std::vector<ScenarioAction> LoadScenario(const std::string& path);

}  // namespace tarkelo::dryrun
