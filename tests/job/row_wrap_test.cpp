// Where word wrap breaks a line into rows.
#include "job/row_wrap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarkelo {
namespace {

// Every byte one unit wide, "W" three units: rows of `width` units.
RowWrap Units(double width) {
    // Filling the table first and setting 'W' after matters, since the fill would overwrite the 3.
    // With 6 units "AWWB" breaks after "AW": 1 + 3 = 4 fits, and another 3 would make 7.
    std::array<double, 256> advances{};
    advances.fill(1);
    advances['W'] = 3;
    return RowWrap(advances, width);
}

std::vector<std::string> Rows(const RowWrap& wrap, const std::string& line) {
    std::vector<std::size_t> starts;
    wrap.RowStarts(line, starts);
    std::vector<std::string> rows;
    for (std::size_t i = 0; i < starts.size(); ++i) {
        // A row reaches to the start of the next one and the last row to the end of the line, so
        // the rows joined give back the line with its blanks. Starts 0 and 8 cut "M1=100* M2=200*"
        // into "M1=100* " and "M2=200*". The empty line needs one start, 0, to give its one empty
        // row.
        const std::size_t end = i + 1 < starts.size() ? starts[i + 1] : line.size();
        rows.push_back(line.substr(starts[i], end - starts[i]));
    }
    return rows;
}

TEST(RowWrap, BreaksAfterBlanksAndInsideWordsWiderThanARow) {
    struct Case {
        const char* name;
        double width;
        std::string line;
        std::vector<std::string> rows;
    };
    // With 12 units "AAAA BBBB CCCC DD" would fill up at "AAAA BBBB CC", so the break goes back to
    // byte 10, after the last blank that fits.
    const Case cases[] = {
        {"empty line", 10, "", {""}},
        {"fits exactly", 10, "M1=100*M2=", {"M1=100*M2="}},
        {"one byte over breaks the word", 10, "M1=100*M2=2", {"M1=100*M2=", "2"}},
        {"break after the blank", 10, "M1=100* M2=200*", {"M1=100* ", "M2=200*"}},
        {"blanks hang past the edge", 8, "M1=100*    M2=2*", {"M1=100*    ", "M2=2*"}},
        {"tab is a blank too", 8, "M1=100*\tM2=2*", {"M1=100*\t", "M2=2*"}},
        {"last word of three", 12, "AAAA BBBB CCCC DD", {"AAAA BBBB ", "CCCC DD"}},
        {"long word after a short one", 6, "AB CDEFGHIJ", {"AB ", "CDEFGH", "IJ"}},
        {"long word alone", 4, "ABCDEFGHIJ", {"ABCD", "EFGH", "IJ"}},
        {"wide bytes count their width", 6, "AWWB", {"AW", "WB"}},
        {"a byte wider than a row has a row", 2, "WAW", {"W", "A", "W"}},
        {"leading blanks stay on the first row", 6, "   ABCDEF", {"   ", "ABCDEF"}},
        {"only blanks never break", 3, "          ", {"          "}},
        {"wrapping off", 0, "M1=100* M2=200* M3=300*", {"M1=100* M2=200* M3=300*"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RowWrap wrap = Units(c.width);
        const std::vector<std::string> rows = Rows(wrap, c.line);
        EXPECT_EQ(rows, c.rows);
        // FitsOneRow has to agree with RowStarts on the same line, including blanks that hang past
        // the edge and a width of 0.
        EXPECT_EQ(wrap.FitsOneRow(c.line), rows.size() == 1);
    }
}

}  // namespace
}  // namespace tarkelo
