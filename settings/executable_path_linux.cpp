#include <filesystem>
#include <system_error>

#include "settings/executable_path.h"

namespace tarkelo {

std::string ExecutableFolder() {
    // The kernel's link names the executable with every symbolic link resolved.
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? "." : executable.parent_path().string();
}

}  // namespace tarkelo
