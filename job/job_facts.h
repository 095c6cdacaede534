#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "job/job_check.h"
#include "job/job_program.h"
#include "job/job_text.h"
#include "job/line_list.h"
#include "job/row_wrap.h"

namespace tarkelo {

// The fingerprint of lines as a run keeps it (RunPosition::jobFingerprint, the record's
// job_hash): FnvHash::Hex of the lines, each ended by '\n'. Taken from the lines' facts when they
// carry them.
std::string JobFingerprint(const LineList& lines);

// What the editor and "Start" learn about a whole job by reading every line of it, worked out
// where the job is read (the file thread) instead of in the tick: on a 10 M-line job "Start"
// held the tick 469 ms hashing the lines, testing each for word wrap and looking for LOOP and
// ENDL, and the editor's check of a loaded job took as long again.
struct JobFacts {
    // What the facts were worked out for; facts for other rules are not used.
    struct Basis {
        RowWrap wrap;               // the editor's word wrap
        bool notesSkipped = false;  // JobCheckRules::notesSkipped
        bool operator==(const Basis&) const = default;
    };
    Basis basis;
    // Of the lines "Start" copies (JobText::CopiedLines):
    std::string fingerprint;  // JobFingerprint
    LoopSpan loop;            // FindLoop
    // The first of them word wrap shows as more than one row; none when every one is one row.
    std::optional<std::size_t> firstSplit;
    // CheckJob with the rules "Start" uses, but without a count (the count is read at "Start";
    // only one of 0 or less adds a finding) and every line one row.
    std::vector<JobFinding> startFindings;
    // The lines the editor's margin marks (JobEditor::CheckedLines).
    std::vector<std::size_t> checkedLines;
};

// The rules of the editor's margin: what typing makes of a line, without the run's count and its
// rewritten loop start (every loop would have that mark; "Start" names it).
JobCheckRules MarginRules(bool notesSkipped);
// The lines `findings` name, each once, in order.
std::vector<std::size_t> FindingLines(const std::vector<JobFinding>& findings);

// Reads every line of `text` once for each fact; some seconds for a 41 M-line job, so not for the
// window's thread.
JobFacts WorkOutFacts(const JobText& text, const JobFacts::Basis& basis);
// A job file's bytes as the editor takes them: its lines indexed (JobText::Assign, the bytes
// moved in, not copied) and its facts worked out for `basis`.
JobText PreparedJobText(std::string bytes, const JobFacts::Basis& basis);

}  // namespace tarkelo
