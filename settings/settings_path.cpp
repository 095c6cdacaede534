#include "settings/settings_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace tarkelo {

namespace {

constexpr const char* kFileName = "Setup.ini";

std::string Environment(const char* name) {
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
    struct stat info {};
    if (::stat(beside.c_str(), &info) == 0 ||
        (!IsSystemFolder(places.programFolder) &&
         ::faccessat(AT_FDCWD, places.programFolder.c_str(), W_OK | X_OK, AT_EACCESS) == 0)) {
        return {beside, false};
    }
    const std::string configHome = !places.configHome.empty() && places.configHome.front() == '/'
                                       ? places.configHome
                                       : places.home + "/.config";
    return {configHome + "/tarkelo/" + kFileName, true};
}

SettingsPlaces ProgramSettingsPlaces() {
    SettingsPlaces places;
    // The kernel's link names the executable with every symbolic link resolved.
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    places.programFolder = error ? "." : executable.parent_path().string();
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
    if (!CreateSettingsFolder(folder.string()))
        return false;
    return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

}  // namespace tarkelo
