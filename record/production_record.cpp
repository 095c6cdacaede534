/*
 * Works out where the record file lies, from the settings file's path or from the environment,
 * without touching the disk.
 */
#include "record/production_record.h"

#include <cstdlib>
#include <filesystem>

namespace tarkelo {

namespace {

constexpr const char* kFileName = "Vyroba.sqlite";

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    // getenv gives null for an unset variable, from which no std::string may be built; unset and
    // empty therefore look alike to RecordPathFor.
    return value != nullptr ? value : "";
}

}  // namespace

std::string RecordPathFor(const std::string& settingsPath, bool inConfigFolder) {
    if (!inConfigFolder)
        return (std::filesystem::path(settingsPath).parent_path() / kFileName).string();
    const std::string dataHome = Environment("XDG_DATA_HOME");
    const std::string base = !dataHome.empty() && dataHome.front() == '/'
                                 ? dataHome
                                 : Environment("HOME") + "/.local/share";
    return base + "/tarkelo/" + kFileName;
}

}  // namespace tarkelo
