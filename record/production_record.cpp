/*
 * Translates run endings to and from their stored names and display texts through one table, and
 * works out where the record file lies.
 */
#include "record/production_record.h"

#include <array>
#include <cstdlib>
#include <filesystem>

namespace tarkelo {

namespace {

struct EndingNames {
    RunEnding ending;
    const char* name;
    const char* text;
};
// EndingName and EndingText use the enum's value as an index, so the rows must stand in the order
// of RunEnding. The name for Going also has to match the default of the ending column in the runs
// table.
constexpr std::array<EndingNames, 6> kEndings{{
    {RunEnding::Going, "bezi", "Bezi"},
    {RunEnding::Finished, "hotovo", "Hotovo"},
    {RunEnding::Stopped, "stop", "STOP"},
    {RunEnding::Closed, "zavreno", "Zavreno"},
    {RunEnding::LinkLost, "spojeni", "Ztrata spojeni"},
    {RunEnding::Interrupted, "preruseno", "Preruseno"},
}};

constexpr const char* kFileName = "Vyroba.sqlite";

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

}  // namespace

const char* EndingName(RunEnding ending) {
    return kEndings[static_cast<std::size_t>(ending)].name;
}

const char* EndingText(RunEnding ending) {
    return kEndings[static_cast<std::size_t>(ending)].text;
}

// The match is exact, case included; an unknown name gives none.
std::optional<RunEnding> EndingFromName(const std::string& name) {
    for (const EndingNames& e : kEndings) {
        if (name == e.name)
            return e.ending;
    }
    return std::nullopt;
}

std::string RecordPathFor(const std::string& settingsPath, bool inConfigFolder) {
    // Settings given as a bare file name have an empty parent, so the record's path is then
    // relative too.
    if (!inConfigFolder)
        return (std::filesystem::path(settingsPath).parent_path() / kFileName).string();
    const std::string dataHome = Environment("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is treated like an unset one.
    const std::string base = !dataHome.empty() && dataHome.front() == '/'
                                 ? dataHome
                                 : Environment("HOME") + "/.local/share";
    return base + "/tarkelo/" + kFileName;
}

}  // namespace tarkelo
