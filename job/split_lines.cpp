/*
 * Tallies the lines that word wrap splits and builds a Czech warning from the tally, with noun and
 * verb forms chosen by count.
 */
#include "job/split_lines.h"

namespace tarkelo {

namespace {

// Czech counts: 2 to 4 take the plural, 5 and more (and 0) the genitive plural.
bool FewForm(std::size_t n) {
    return n >= 2 && n <= 4;
}

std::string Commands(std::size_t n) {
    return std::to_string(n) + (FewForm(n) ? " prikazy" : " prikazu");
}

}  // namespace

void SplitLines::Note(std::size_t line, std::size_t rows) {
    if (rows < 2)
        return;
    // Keeps the first line noted, so lines must be noted in ascending order for it to be the
    // topmost.
    if (count == 0) {
        firstLine = line;
        firstRows = rows;
    }
    ++count;
}

std::string SplitLinesWarning(const SplitLines& split) {
    if (split.count == 0)
        return {};
    const std::string first = std::to_string(split.firstLine + 1);
    if (split.count == 1)
        return "Radek " + first + " se posle jako " + Commands(split.firstRows);
    // The count is at least 2 here: 3 gives "3 radky se poslou", 5 gives "5 radku se posle".
    const std::string lines = std::to_string(split.count) +
                              (FewForm(split.count) ? " radky se poslou" : " radku se posle");
    return lines + " rozdelene (prvni: radek " + first + " jako " + Commands(split.firstRows) + ")";
}

}  // namespace tarkelo
