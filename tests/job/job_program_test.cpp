/*
 * Feeds single job lines to the two loop marker checks and tests both answers on each line, so a
 * start marker must also fail as an end marker.
 */
#include "job/job_program.h"

#include <gtest/gtest.h>

#include <string>

namespace tarkelo {
namespace {

TEST(LoopLineTest, WholeLineComparedWithAsciiLettersUpperCased) {
    struct Case {
        std::string line;
        bool loopStart, loopEnd;
    };
    // The comparison covers the full length: a blank, tab, carriage return or zero byte beside the
    // word is enough to fail, as in the five-byte "LOOP\0".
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

}  // namespace
}  // namespace tarkelo
