#pragma once

#include <string>

namespace tarkelo {

// True when something (a file, a link that leads somewhere, a folder) is at `path`.
bool PathExists(const std::string& path);

// True when this process may create files in `folder`, judged by its effective user and group as
// the kernel would judge an actual creation.
bool MayCreateFilesIn(const std::string& folder);

// Makes one folder with the mode of a user's configuration folders (0700); true when it was made
// or was already there.
bool MakePrivateFolder(const std::string& folder);

}  // namespace tarkelo
