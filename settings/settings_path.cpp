#include <filesystem>
#include <system_error>

#include "settings/settings.h"

namespace tarkelo {

std::string SettingsPath() {
    // The kernel's link names the executable with every symbolic link resolved.
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return "Setup.ini";  // no /proc: the working directory is the best guess left
    return (executable.parent_path() / "Setup.ini").string();
}

}  // namespace tarkelo
