/*
 * Walks a job's lines once, reports what would go out in a bad form or keep the run from ending,
 * and words the findings for the operator. CheckJob takes the loop's end from FindLoop but follows
 * open and closed loops itself, with two flags carried from line to line. Its tests stand in the
 * order of JobProblem, so the findings come out sorted by line and problem, and JobCheckWarning
 * can show the first and count the rest.
 */
#include "job/job_check.h"

#include "job/job_program.h"

namespace tarkelo {

bool IsNoteLine(std::string_view line) {
    return line.starts_with(';');
}

bool SentSplit(std::string_view line, std::size_t rows, const JobCheckRules& rules) {
    return rows > 1 && !(rules.notesSkipped && IsNoteLine(line));
}

std::vector<JobFinding> CheckJob(const LineList& lines, const JobCheckRules& rules) {
    std::vector<JobFinding> findings;
    const LoopSpan loop = FindLoop(lines);
    // Without a count this stays false, so a check that doesn't know the count never reports
    // EndlessCount; an end of -1 means there is no loop to repeat.
    const bool countEndless = rules.cycles && *rules.cycles <= 0 && loop.end != -1;
    bool loopOpen = false;
    bool loopClosed = false;
    for (std::size_t index = 0; index < lines.Size(); ++index) {
        const std::string_view line = lines.At(index);
        const auto add = [&](JobProblem problem, std::size_t rows = 0) {
            findings.push_back({index, problem, rows});
        };
        // The first line goes out as typed; the run takes LOOP and ENDL only after it.
        const bool loopStart = index > 0 && IsLoopStart(line);
        const bool loopEnd = index > 0 && IsLoopEnd(line);
        const bool skipped = rules.notesSkipped && IsNoteLine(line);
        // An empty line counts as not sent, so it needs no '*'.
        const bool sent = !loopStart && !loopEnd && !skipped && !line.empty();
        if (sent && !line.ends_with('*'))
            add(JobProblem::NoFrameEnd);
        if (rules.rowsOf) {
            if (const std::size_t rows = rules.rowsOf(index); SentSplit(line, rows, rules))
                add(JobProblem::SentSplit, rows);
        }
        if (loopStart) {
            if (loopOpen)
                add(JobProblem::NestedLoop);
            else if (loopClosed)
                add(JobProblem::LoopAfterLoop);
            // A flag, not a depth: after LOOP, LOOP, ENDL the loop counts as closed, so a third
            // LOOP is reported as LoopAfterLoop, not NestedLoop.
            loopOpen = true;
        }
        if (loopEnd) {
            // An ENDL with no loop open leaves loopClosed as it was, so a LOOP after a stray ENDL
            // draws no LoopAfterLoop.
            loopClosed = loopClosed || loopOpen;
            loopOpen = false;
        }
        if (countEndless && static_cast<int>(index) == loop.end)
            add(JobProblem::EndlessCount);
        if (loopStart && rules.restartSendsLoop)
            add(JobProblem::RestartSendsLoop);
    }
    return findings;
}

std::string FindingText(const JobFinding& finding, const JobCheckRules& rules) {
    std::string text = "Radek " + std::to_string(finding.line + 1) + ": ";
    switch (finding.problem) {
        case JobProblem::NoFrameEnd:
            return text + "chybi * na konci";
        case JobProblem::SentSplit:
            return text + "posle se rozdeleny, prikazu: " + std::to_string(finding.rows);
        case JobProblem::NestedLoop:
            return text + "LOOP uvnitr smycky, beh nema konec";
        case JobProblem::LoopAfterLoop:
            return text + "druha smycka, beh nema konec";
        case JobProblem::EndlessCount:
            return text + "pocet cyklu " + std::to_string(rules.cycles.value_or(0)) +
                   ", smycka nema konec";
        case JobProblem::RestartSendsLoop:
            return text + "Restart posle LOOP jako prikaz";
    }
    return text;
}

std::string JobCheckWarning(const std::vector<JobFinding>& findings, const JobCheckRules& rules) {
    if (findings.empty())
        return {};
    std::string text = FindingText(findings.front(), rules);
    // Three findings give the text of the first and " (+2 dalsi)".
    if (findings.size() > 1)
        text += " (+" + std::to_string(findings.size() - 1) + " dalsi)";
    return text;
}

}  // namespace tarkelo
