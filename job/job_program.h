#pragma once

#include <string_view>

namespace tarkelo {

// The whole line, ASCII letters upper-cased, equals "LOOP" / "ENDL".
bool IsLoopStart(std::string_view line);
bool IsLoopEnd(std::string_view line);

}  // namespace tarkelo
