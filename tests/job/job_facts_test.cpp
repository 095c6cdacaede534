// The facts of a whole job, worked out once where it is read, against reading its lines afresh:
// "Start" takes them in place of its own pass, so any difference would change the run's
// fingerprint (and with it which record and journal belong to the job), its loop or its warnings.
#include "job/job_facts.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "core/fnv_hash.h"
#include "job/job_text.h"

namespace tarkelo {
namespace {

// Every byte one unit wide: rows of `width` bytes.
JobFacts::Basis BasisOf(double width, bool notesSkipped) {
    std::array<double, 256> advances{};
    advances.fill(1);
    return {.wrap = RowWrap(advances, width), .notesSkipped = notesSkipped};
}

JobText TextOf(const std::string& bytes) {
    JobText text;
    text.Assign(bytes);
    return text;
}

TEST(JobFacts, AgreeWithReadingTheLinesAfresh) {
    struct Case {
        const char* name;
        std::string bytes;
        double width;
        bool notesSkipped;
    };
    const Case cases[] = {
        {"empty", "", 40, false},
        {"one line without a break", "M1=100*", 40, false},
        {"ends with a line break", "M1=100*\r\nM2=200*\r\n", 40, false},
        {"an empty line inside", "M1=1*\n\nM2=2*", 40, false},
        {"lone CR breaks", "M1=1*\rM2=2*\r\r", 40, false},
        {"a loop", "M1=1*\nLOOP\nM2=2*\nendl\nM3=3*", 40, false},
        {"nested loops", "M1=1*\nLOOP\nloop\nM2=2*\nENDL\nENDL\nLOOP\nENDL", 40, false},
        {"an ENDL before any LOOP", "ENDL\nM1=1*\nENDL\nM2", 40, false},
        {"a loop never closed", "M1=1*\nLOOP\nM2=2*\nLOOP\nENDL", 40, false},
        {"lines without their frame end", "M1=1\n;note\nM2=2*\n;x", 40, false},
        {"notes passed over", "M1=1\n;note\nM2=2*\n;x", 40, true},
        {"a line that wraps", "M1=1*\nM1=1* M2=2* M3=3* M1=4*\nLOOP\nM2", 10, false},
        {"every line wraps", "M1=1* M2=2*\nM1=1* M2=2*\n", 6, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const JobText text = TextOf(c.bytes);
        const JobFacts::Basis basis = BasisOf(c.width, c.notesSkipped);
        const JobFacts facts = WorkOutFacts(text, basis);
        // The same lines with nothing known of them.
        const LineList lines(text.CopiedLines().ToVector());
        ASSERT_EQ(lines.Facts(), nullptr);

        EXPECT_EQ(facts.fingerprint, JobFingerprint(lines));
        const LoopSpan loop = FindLoop(lines);
        EXPECT_EQ(facts.loop.start, loop.start);
        EXPECT_EQ(facts.loop.end, loop.end);
        EXPECT_EQ(facts.loop.loopEnds, loop.loopEnds);
        std::optional<std::size_t> split;
        for (std::size_t i = 0; i < lines.Size() && !split; ++i) {
            if (basis.wrap.RowCount(lines.At(i)) > 1)
                split = i;
        }
        EXPECT_EQ(facts.firstSplit, split);
        const JobCheckRules start{.notesSkipped = c.notesSkipped,
                                  .cycles = std::nullopt,
                                  .restartSendsLoop = true,
                                  .rowsOf = {}};
        EXPECT_EQ(facts.startFindings, CheckJob(lines, start));
        EXPECT_EQ(facts.checkedLines, FindingLines(CheckJob(lines, MarginRules(c.notesSkipped))));
    }
}

TEST(JobFacts, FingerprintIsTheOneRunsWereRecordedWith) {
    // Records and journals written before hold FnvHash::Hex of the lines, each ended by '\n'.
    const JobText text = TextOf("M1=1*\r\nLOOP\r\nM2=2*\r\nENDL");
    EXPECT_EQ(WorkOutFacts(text, BasisOf(40, false)).fingerprint,
              FnvHex("M1=1*\nLOOP\nM2=2*\nENDL\n"));
    EXPECT_EQ(JobFingerprint(LineList{"M1=1*", "LOOP", "M2=2*", "ENDL"}),
              FnvHex("M1=1*\nLOOP\nM2=2*\nENDL\n"));
}

TEST(JobFacts, GoWithTheTextUntilItChanges) {
    JobText text = TextOf("M1=1*\nLOOP\nM2=2*\nENDL\n");
    const JobText prepared = PreparedJobText("M1=1*\nLOOP\nM2=2*\nENDL\n", BasisOf(40, false));
    ASSERT_NE(prepared.Facts(), nullptr);
    text.SetFacts(std::make_shared<const JobFacts>(*prepared.Facts()));
    const LineList before = text.CopiedLines();
    ASSERT_EQ(before.Facts(), text.Facts());

    // An edit: the facts are gone from the text and from the lines copied after it; the lines
    // copied before keep theirs, as they keep their text.
    text.Replace(0, 0, "M3=3*\n");
    EXPECT_EQ(text.Facts(), nullptr);
    const LineList after = text.CopiedLines();
    EXPECT_EQ(after.Facts(), nullptr);
    EXPECT_EQ(FindLoop(after).start, 2);
    EXPECT_EQ(JobFingerprint(after), FnvHex("M3=3*\nM1=1*\nLOOP\nM2=2*\nENDL\n"));
    EXPECT_NE(before.Facts(), nullptr);
    EXPECT_EQ(FindLoop(before).start, 1);

    // A line of a list rewritten (the loop start's count): the list's facts no longer hold.
    LineList rewritten = before;
    rewritten.Replace(1, "LOOP 5");
    EXPECT_EQ(rewritten.Facts(), nullptr);
    EXPECT_EQ(FindLoop(rewritten).start, 0);  // no LOOP line left: the ENDL goes back to line 0
    EXPECT_EQ(JobFingerprint(rewritten), FnvHex("M1=1*\nLOOP 5\nM2=2*\nENDL\n"));
}

}  // namespace
}  // namespace tarkelo
