/*
 * Works out the settings file's path from the program's folder and the environment, and creates
 * missing folders above it. ProgramSettingsPlaces gathers the inputs and LocateSettings chooses
 * between them; creating folders is left to CreateSettingsFolder, a separate call.
 */
#include "settings/settings_path.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "settings/executable_path.h"
#include "settings/folder_access.h"

namespace tarkelo {

namespace {

constexpr const char* kFileName = "Setup.ini";

std::string Environment(const char* name) {
    // getenv gives null for an unset variable, which std::string must not be built from.
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// The package manager's folders: root may write them, but a settings file has no place there.
bool IsSystemFolder(const std::string& folder) {
    return folder.starts_with("/usr/") || folder == "/bin" || folder == "/sbin";
}

}  // namespace

SettingsLocation LocateSettings(const SettingsPlaces& places) {
    const std::string beside = places.programFolder + "/" + kFileName;
    // An existing file wins before the folder is judged, so one under /usr is still used.
    if (PathExists(beside) ||
        (!IsSystemFolder(places.programFolder) && MayCreateFilesIn(places.programFolder))) {
        return {beside, false};
    }
    const std::string configHome = !places.configHome.empty() && places.configHome.front() == '/'
                                       ? places.configHome
                                       : places.home + "/.config";
    return {configHome + "/tarkelo/" + kFileName, true};
}

SettingsPlaces ProgramSettingsPlaces() {
    SettingsPlaces places;
    places.programFolder = ExecutableFolder();
    places.configHome = Environment("XDG_CONFIG_HOME");
    places.home = Environment("HOME");
    return places;
}

std::string SettingsPath() {
    return LocateSettings(ProgramSettingsPlaces()).path;
}

bool CreateSettingsFolder(const std::string& path) {
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (folder.empty())
        return true;
    std::error_code error;
    if (std::filesystem::is_directory(folder, error))
        return true;
    // Parents come first: for a/b/Setup.ini with neither folder there, a is made, then b. The
    // recursion stops at an existing folder or an empty parent.
    if (!CreateSettingsFolder(folder.string()))
        return false;
    return MakePrivateFolder(folder.string());
}

}  // namespace tarkelo
