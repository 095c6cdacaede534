#pragma once

#include <string>

namespace tarkelo {

// The folder of the running executable with every symbolic link resolved; "." when the system
// cannot tell.
std::string ExecutableFolder();

}  // namespace tarkelo
