#pragma once

#include <string>

namespace tarkelo {

// What decides where Setup.ini lives.
struct SettingsPlaces {
    std::string programFolder;  // the folder of the running executable, links resolved
    std::string configHome;     // $XDG_CONFIG_HOME; used only when absolute
    std::string home;           // $HOME
};

// Where Setup.ini lives, and whether its folder is the user's own, created on the first save.
struct SettingsLocation {
    std::string path;
    bool createFolder = false;
};

// Beside the executable when a Setup.ini is there or the user may create one in that folder (a
// copied folder, the demo; never a folder under /usr, which belongs to the package manager, even
// for root); otherwise, as for a program installed under /usr, in the user's
// configuration folder: $XDG_CONFIG_HOME/tarkelo/Setup.ini, ~/.config/tarkelo/Setup.ini when that
// variable is unset or not an absolute path.
SettingsLocation LocateSettings(const SettingsPlaces& places);

// The places of this process: the executable's folder (ExecutableFolder) and the environment.
SettingsPlaces ProgramSettingsPlaces();

// The settings file of this process: LocateSettings(ProgramSettingsPlaces()).path. Worked out
// afresh at each call, whatever the working directory is.
std::string SettingsPath();

// Creates the folder that holds `path` and the folders above it that are missing (mode 0700, as
// the user's configuration folders are). Returns false when it cannot; the save then reports it.
bool CreateSettingsFolder(const std::string& path);

}  // namespace tarkelo
