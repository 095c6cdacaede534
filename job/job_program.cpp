#include "job/job_program.h"

#include "core/ascii.h"

namespace tarkelo {

bool IsLoopStart(std::string_view line) {
    return SameNameIgnoringAsciiCase(line, "LOOP");
}

bool IsLoopEnd(std::string_view line) {
    return SameNameIgnoringAsciiCase(line, "ENDL");
}

std::vector<std::string> SplitEditorLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const char c = text[pos];
        if (c != '\r' && c != '\n') {
            ++pos;
            continue;
        }
        lines.emplace_back(text.substr(start, pos - start));
        pos += (c == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n') ? 2 : 1;
        start = pos;
    }
    // The text after the last break is a line of its own unless it is empty.
    if (start < text.size())
        lines.emplace_back(text.substr(start));
    return lines;
}

}  // namespace tarkelo
