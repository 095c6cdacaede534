#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarkelo::dryrun {

// Bytes below 32 or above 126 and the backslash written as \r \n \t \\ or \xHH.
std::string Escape(std::string_view bytes);

// The escapes \r \n \t \\ \xHH turned back into bytes; nullopt for a malformed escape.
std::optional<std::string> Unescape(std::string_view text);

}  // namespace tarkelo::dryrun
