#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "job/line_list.h"

namespace tarkelo {

// A line starting with ';': a note for whoever reads the job. With notes on (Setup.ini
// [Program] Poznamky=1) the run passes over it without sending it; with them off it goes out like
// any other line, as older job files expect.
bool IsNoteLine(std::string_view line);

// What makes a line reach the controller in a form it cannot take, or the run never end.
enum class JobProblem {
    NoFrameEnd,        // sent without '*' at its end: the controller reads it with the next frame
    SentSplit,         // word wrap shows it as several rows, each of which goes out on its own
    NestedLoop,        // LOOP before the open loop's ENDL: one loop register, no end
    LoopAfterLoop,     // LOOP after a loop has closed: the register is spent, no end
    EndlessCount,      // the loop end with a count of 0 or less: no end
    RestartSendsLoop,  // the run rewrites the line to "LOOP n", which "Restart" then sends
};

struct JobFinding {
    std::size_t line = 0;  // index in the typed lines, 0 for the first
    JobProblem problem = JobProblem::NoFrameEnd;
    std::size_t rows = 0;  // SentSplit: the commands the line goes out as
    bool operator==(const JobFinding&) const = default;
};

struct JobCheckRules {
    // Notes are passed over by the run (see IsNoteLine).
    bool notesSkipped = false;
    // The count read at "Start"; none leaves the count unchecked (the editor does not know it).
    std::optional<std::int32_t> cycles;
    // Whether to name the loop start lines "Restart" would send. Every loop that does not start
    // at the first line has one, so the editor's margin leaves them to the check at "Start".
    bool restartSendsLoop = true;
    // The rows a typed line is shown as; none: every line one row.
    std::function<std::size_t(std::size_t line)> rowsOf;
};

// Whether a typed line shown as `rows` rows goes out as several commands: a note the run passes
// over goes out as none.
bool SentSplit(std::string_view line, std::size_t rows, const JobCheckRules& rules);

// Every finding in `lines` (the typed lines, as the editor numbers them), by line, in the order
// of JobProblem within a line.
std::vector<JobFinding> CheckJob(const LineList& lines, const JobCheckRules& rules);

// One finding as the operator reads it: "Radek 3: chybi * na konci", lines counted from 1.
std::string FindingText(const JobFinding& finding, const JobCheckRules& rules);
// The status line's field after "Start": the first finding and how many more; empty for none.
std::string JobCheckWarning(const std::vector<JobFinding>& findings, const JobCheckRules& rules);

}  // namespace tarkelo
