#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "job/line_list.h"

namespace tarkelo {

// The whole line, ASCII letters upper-cased, equals "LOOP" / "ENDL".
bool IsLoopStart(std::string_view line);
bool IsLoopEnd(std::string_view line);

// The lines that "Start" copies from an editor text whose lines are separated by CR LF (a lone CR
// or LF counts as a break too): a final empty line after a last line break is not copied, other
// empty lines are. Word wrap is the editor's business and is not applied here.
std::vector<std::string> SplitEditorLines(std::string_view text);

// The first LOOP line of a running list and the first ENDL after it; -1, -1 without that pair.
struct LoopSpan {
    int start = -1;
    int end = -1;
};
LoopSpan FindLoop(const LineList& lines);

}  // namespace tarkelo
