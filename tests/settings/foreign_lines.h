#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarkelo::testing {

// Checks that a write kept every line it does not own. The lines of `before` that are no key line
// of one of `ownedKeys` must stand in `after` in the same order, each with its own line break
// (only a last line that had none may have gained a CR LF); besides the owned key lines, `after`
// may only hold section lines "[name]" CR LF of `ownedSections`.
// Gives an empty text when all is well, otherwise what went wrong.
std::string FindLostLine(std::string_view before, std::string_view after,
                         const std::vector<std::string_view>& ownedSections,
                         const std::vector<std::string_view>& ownedKeys);

// The sections and keys that the four settings operations use.
extern const std::vector<std::string_view> kSettingsSections;
extern const std::vector<std::string_view> kSettingsKeys;

}  // namespace tarkelo::testing
