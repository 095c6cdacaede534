#include "job/job_program.h"

namespace tarkelo {

namespace {

// Only the ASCII letters a to z are upper-cased; other bytes compare as they are.
bool EqualsKeyword(std::string_view line, std::string_view keyword) {
    if (line.size() != keyword.size())
        return false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        if (c != keyword[i])
            return false;
    }
    return true;
}

}  // namespace

bool IsLoopStart(std::string_view line) {
    return EqualsKeyword(line, "LOOP");
}

bool IsLoopEnd(std::string_view line) {
    return EqualsKeyword(line, "ENDL");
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
