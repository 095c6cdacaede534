#pragma once

#include <optional>
#include <string>

#include "core/file_content.h"

namespace tarkelo {

// Follows symbolic links to the file that a save really writes, so that a link stays a link; a
// link that points nowhere yields the path it points at. Links are followed by the rule every
// file of the program goes by (core/file_trust.h): another user's link in a folder a group or
// everybody may write is refused with EACCES and a text naming the link and its owner, before
// anything is written or created.
std::optional<FileError> FollowLinks(std::string& target);

}  // namespace tarkelo
