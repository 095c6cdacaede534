/*
 * Resolves the caller's path in place through TrustedTarget; on failure the path is left
 * unchanged.
 */
#include "core/file_trust.h"
#include "core/follow_links.h"

namespace tarkelo {

std::optional<FileError> FollowLinks(std::string& target) {
    Result<std::string, FileError> followed = TrustedTarget(target);
    if (!followed)
        return followed.error();
    target = std::move(followed).value();
    return std::nullopt;
}

}  // namespace tarkelo
