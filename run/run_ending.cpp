/*
 * Keeps one table that gives each run ending its short file name and its display text, and
 * searches the same table to turn a short name back into the ending.
 */
#include "run/run_ending.h"

#include <array>
#include <cstddef>

namespace tarkelo {

namespace {

struct EndingNames {
    RunEnding ending;
    const char* name;
    const char* text;
};
// The enum value is used as the row index, so rows must stand in the enum's order: Stopped is 2
// and picks "stop".
constexpr std::array<EndingNames, 6> kEndings{{
    {RunEnding::Going, "bezi", "Bezi"},
    {RunEnding::Finished, "hotovo", "Hotovo"},
    {RunEnding::Stopped, "stop", "STOP"},
    {RunEnding::Closed, "zavreno", "Zavreno"},
    {RunEnding::LinkLost, "spojeni", "Ztrata spojeni"},
    {RunEnding::Interrupted, "preruseno", "Preruseno"},
}};

}  // namespace

const char* EndingName(RunEnding ending) {
    return kEndings[static_cast<std::size_t>(ending)].name;
}

const char* EndingText(RunEnding ending) {
    return kEndings[static_cast<std::size_t>(ending)].text;
}

std::optional<RunEnding> EndingFromName(std::string_view name) {
    for (const EndingNames& e : kEndings) {
        if (name == e.name)
            return e.ending;
    }
    return std::nullopt;
}

}  // namespace tarkelo
