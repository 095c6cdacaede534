#pragma once

#include <string_view>

#include "job/line_list.h"

namespace tarkelo {

// The whole line, ASCII letters upper-cased, equals "LOOP" / "ENDL".
bool IsLoopStart(std::string_view line);
bool IsLoopEnd(std::string_view line);

// The first LOOP line of a running list and the first ENDL after it; -1, -1 without that pair.
struct LoopSpan {
    int start = -1;
    int end = -1;
};
LoopSpan FindLoop(const LineList& lines);

}  // namespace tarkelo
