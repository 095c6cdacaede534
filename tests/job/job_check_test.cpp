// The check "Start" and the editor's margin make of a job: which lines reach the controller in a
// form it cannot take, and which make the run endless.
#include "job/job_check.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace tarkelo {
namespace {

using P = JobProblem;

struct CheckCase {
    const char* name;
    std::vector<std::string> lines;
    std::int32_t cycles = 2;
    bool notes = false;
    std::map<std::size_t, std::size_t> wrapped;  // line -> rows, for lines shown as several
    std::vector<JobFinding> findings;
};

JobCheckRules RulesOf(const CheckCase& c) {
    JobCheckRules rules;
    rules.notesSkipped = c.notes;
    rules.cycles = c.cycles;
    if (!c.wrapped.empty()) {
        rules.rowsOf = [&c](std::size_t line) {
            const auto found = c.wrapped.find(line);
            return found == c.wrapped.end() ? std::size_t{1} : found->second;
        };
    }
    return rules;
}

TEST(JobCheck, FindsTheLinesThatReachTheControllerMalformed) {
    const CheckCase cases[] = {
        {"a clean job",
         {"M123=0*", "LOOP", "M1=a*", "ENDL", "M123=STOP*"},
         2,
         false,
         {},
         {{1, P::RestartSendsLoop}}},
        {"a clean job without a loop", {"A*", "B*", "", "C*"}, 2, false, {}, {}},
        {"a note is sent like any line when notes are off",
         {"A*", "; Rezani vodice", "B*"},
         2,
         false,
         {},
         {{1, P::NoFrameEnd}}},
        {"a note is never sent when notes are on",
         {"; Rezani vodice", "A*", ";", "B*"},
         2,
         true,
         {},
         {}},
        {"only a leading ; makes a note",
         {"A*", " ; odsazeno", "B*"},
         2,
         true,
         {},
         {{1, P::NoFrameEnd}}},
        {"the first line goes out as typed, LOOP or not",
         {"LOOP", "A*", "ENDL"},
         2,
         false,
         {},
         {{0, P::NoFrameEnd}}},
        {"a blank after * is glued as well",
         {"A* ", "M1=a"},
         2,
         false,
         {},
         {{0, P::NoFrameEnd}, {1, P::NoFrameEnd}}},
        {"LOOP and ENDL are taken in any case",
         {"A*", "loop", "B*", "Endl"},
         2,
         false,
         {},
         {{1, P::RestartSendsLoop}}},
        {"nested loops",
         {"A*", "LOOP", "B*", "LOOP", "C*", "ENDL", "ENDL"},
         2,
         false,
         {},
         {{1, P::RestartSendsLoop}, {3, P::NestedLoop}, {3, P::RestartSendsLoop}}},
        {"a second loop after the first",
         {"A*", "LOOP", "B*", "ENDL", "LOOP", "C*", "ENDL"},
         2,
         false,
         {},
         {{1, P::RestartSendsLoop}, {4, P::LoopAfterLoop}, {4, P::RestartSendsLoop}}},
        {"a count of 0",
         {"A*", "LOOP", "B*", "ENDL"},
         0,
         false,
         {},
         {{1, P::RestartSendsLoop}, {3, P::EndlessCount}}},
        {"a count of -3",
         {"A*", "LOOP", "B*", "ENDL"},
         -3,
         false,
         {},
         {{1, P::RestartSendsLoop}, {3, P::EndlessCount}}},
        {"a count of 0 without a loop end runs through once", {"A*", "B*"}, 0, false, {}, {}},
        {"ENDL without LOOP goes back to the first line",
         {"A*", "B*", "ENDL"},
         -1,
         false,
         {},
         {{2, P::EndlessCount}}},
        {"a wrapped line",
         {"A*", "M1=aaaa bbbb*", "C*"},
         2,
         false,
         {{1, 3}},
         {{1, P::SentSplit, 3}}},
        {"a wrapped note is not sent at all", {"; dlouha poznamka", "A*"}, 2, true, {{0, 2}}, {}},
    };
    for (const CheckCase& c : cases) {
        EXPECT_EQ(CheckJob(LineList(c.lines), RulesOf(c)), c.findings) << c.name;
    }
}

TEST(JobCheck, TheEditorsRulesLeaveTheRunsPartsOut) {
    // Without the count and the rewritten loop start, what is left is what the typing made.
    JobCheckRules rules;
    rules.restartSendsLoop = false;
    const LineList lines{"A*", "LOOP", "B", "LOOP", "ENDL"};
    EXPECT_EQ(CheckJob(lines, rules),
              (std::vector<JobFinding>{{2, P::NoFrameEnd}, {3, P::NestedLoop}}));
}

TEST(JobCheck, TheWarningNamesTheFirstLineAndHowManyMore) {
    JobCheckRules rules;
    rules.cycles = -3;
    const struct {
        std::vector<JobFinding> findings;
        std::string warning;
    } cases[] = {
        {{}, ""},
        {{{2, P::NoFrameEnd}}, "Radek 3: chybi * na konci"},
        {{{2, P::NoFrameEnd}, {4, P::NestedLoop}, {7, P::RestartSendsLoop}},
         "Radek 3: chybi * na konci (+2 dalsi)"},
        {{{0, P::SentSplit, 4}}, "Radek 1: posle se rozdeleny, prikazu: 4"},
        {{{9, P::EndlessCount}}, "Radek 10: pocet cyklu -3, smycka nema konec"},
        {{{1, P::LoopAfterLoop}}, "Radek 2: druha smycka, beh nema konec"},
        {{{1, P::NestedLoop}}, "Radek 2: LOOP uvnitr smycky, beh nema konec"},
        {{{1, P::RestartSendsLoop}}, "Radek 2: Restart posle LOOP jako prikaz"},
    };
    for (const auto& c : cases) EXPECT_EQ(JobCheckWarning(c.findings, rules), c.warning);
}

}  // namespace
}  // namespace tarkelo
