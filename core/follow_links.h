#pragma once

#include <optional>
#include <string>

#include "core/file_content.h"

namespace tarkelo {

// Follows symbolic links to the file that a save really writes, so that a link stays a link; a
// link that points nowhere yields the path it points at. A link is followed only where the
// kernel would follow it for an opening (fs.protected_symlinks): in a sticky folder everybody may
// write (/tmp and the like) only a link of this user's or of the folder's owner. Another user's
// link there is refused with EACCES and a text naming the link and its owner, before anything is
// written or created.
std::optional<FileError> FollowLinks(std::string& target);

}  // namespace tarkelo
