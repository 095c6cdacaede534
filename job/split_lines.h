#pragma once

#include <cstddef>
#include <string>

namespace tarkelo {

// The typed lines that "Start" sends as more than one command because word wrap shows them as
// more than one row. Only the count and the first of them are kept: a 1 M-line job with every
// fourth line wrapping would otherwise keep 250,000 entries for one line of text.
struct SplitLines {
    std::size_t count = 0;
    std::size_t firstLine = 0;  // index of the first such line, 0 for the editor's first
    std::size_t firstRows = 0;  // the rows (commands) it goes out as

    // Takes note of the typed line `line` shown as `rows` rows; one row is no split.
    void Note(std::size_t line, std::size_t rows);
    bool operator==(const SplitLines&) const = default;
};

// What the status line says after "Start" about the lines sent split, with the editor's line
// numbers counted from 1; empty when no line is split.
std::string SplitLinesWarning(const SplitLines& split);

}  // namespace tarkelo
