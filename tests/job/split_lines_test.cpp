// What "Start" says about typed lines that go out as several commands.
#include "job/split_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace tarkelo {
namespace {

TEST(SplitLines, CountsTheSplitLinesAndNamesTheFirst) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::size_t, std::size_t>> rowsOfLines;  // (line, rows) in order
        std::string warning;
    };
    // Lines count from 0 here and from 1 in the text. In {0, 1}, {2, 3}, {4, 2}, {9, 7} the line
    // with one row is not split, which leaves three; the first of them is index 2, named as "radek
    // 3" with its 3 commands. Czech changes the noun at five, so 4 and 5 are both tried for
    // commands, 3 and 5 for lines.
    const Case cases[] = {
        {"no lines", {}, ""},
        {"no line wraps", {{0, 1}, {1, 1}, {2, 1}}, ""},
        {"one line in two", {{0, 1}, {1, 1}, {2, 2}, {3, 1}}, "Radek 3 se posle jako 2 prikazy"},
        {"the first line", {{0, 4}}, "Radek 1 se posle jako 4 prikazy"},
        {"five rows take the genitive", {{6, 5}}, "Radek 7 se posle jako 5 prikazu"},
        {"several lines name the first",
         {{0, 1}, {2, 3}, {4, 2}, {9, 7}},
         "3 radky se poslou rozdelene (prvni: radek 3 jako 3 prikazy)"},
        {"five lines or more",
         {{1, 2}, {3, 2}, {5, 2}, {7, 2}, {8, 2}, {9, 1}},
         "5 radku se posle rozdelene (prvni: radek 2 jako 2 prikazy)"},
        {"line numbers past a million",
         {{999999, 1}, {1000000, 12}},
         "Radek 1000001 se posle jako 12 prikazu"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh counter for each case, as Note adds up what it is told and the first split line
        // depends on the order of the calls.
        SplitLines split;
        for (const auto& [line, rows] : c.rowsOfLines) split.Note(line, rows);
        EXPECT_EQ(SplitLinesWarning(split), c.warning);
    }
}

}  // namespace
}  // namespace tarkelo
