#include "job/job_program.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarkelo {
namespace {

TEST(LoopLineTest, WholeLineComparedWithAsciiLettersUpperCased) {
    struct Case {
        std::string line;
        bool loopStart, loopEnd;
    };
    const Case cases[] = {
        {"LOOP", true, false},
        {"loop", true, false},
        {"LoOp", true, false},
        {"ENDL", false, true},
        {"endl", false, true},
        {"eNdL", false, true},
        {"LOOP ", false, false},
        {" LOOP", false, false},
        {"\tENDL", false, false},
        {"ENDL\r", false, false},
        {"LOO", false, false},
        {"LOOPS", false, false},
        {"END", false, false},
        {"", false, false},
        {"L00P", false, false},
        {std::string("LOOP\0", 5), false, false},
        // Bytes above 127 are not letters to fold.
        {"\xCCOOP", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("line \"" + c.line + "\"");
        EXPECT_EQ(IsLoopStart(c.line), c.loopStart);
        EXPECT_EQ(IsLoopEnd(c.line), c.loopEnd);
    }
}

TEST(SplitEditorLinesTest, FinalEmptyLineAfterTheLastBreakIsNotCopied) {
    using Lines = std::vector<std::string>;
    struct Case {
        std::string text;
        Lines expected;
    };
    const Case cases[] = {
        {"", {}},
        {"A", {"A"}},
        {"A\r\n", {"A"}},
        {"A\r\n\r\n", {"A", ""}},
        {"A\r\nB", {"A", "B"}},
        {"\r\n", {""}},
        {"\r\n\r\nA", {"", "", "A"}},
        {"A\nB\rC\r\nD", {"A", "B", "C", "D"}},
        {"A\n\rB", {"A", "", "B"}},
        {"A\r\r\nB", {"A", "", "B"}},
        {"A\n", {"A"}},
        {"A\r", {"A"}},
        {"LOOP \r\nM1=a*\r\n", {"LOOP ", "M1=a*"}},
        {std::string("M1\0*\r\n\xFF", 7), {std::string("M1\0*", 4), "\xFF"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("text \"" + c.text + "\"");
        EXPECT_EQ(SplitEditorLines(c.text), c.expected);
    }
}

}  // namespace
}  // namespace tarkelo
