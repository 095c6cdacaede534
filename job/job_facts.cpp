#include "job/job_facts.h"

#include <future>
#include <memory>
#include <utility>

#include "core/fnv_hash.h"

namespace tarkelo {

std::string JobFingerprint(const LineList& lines) {
    if (const JobFacts* facts = lines.Facts())
        return facts->fingerprint;
    FnvHash hash;
    for (std::size_t i = 0; i < lines.Size(); ++i) {
        hash.Add(lines.At(i));
        hash.Add("\n");
    }
    return hash.Hex();
}

JobCheckRules MarginRules(bool notesSkipped) {
    return {.notesSkipped = notesSkipped,
            .cycles = std::nullopt,
            .restartSendsLoop = false,
            .rowsOf = {}};
}

std::vector<std::size_t> FindingLines(const std::vector<JobFinding>& findings) {
    std::vector<std::size_t> lines;
    for (const JobFinding& finding : findings) {
        if (lines.empty() || lines.back() != finding.line)
            lines.push_back(finding.line);
    }
    return lines;
}

JobFacts WorkOutFacts(const JobText& text, const JobFacts::Basis& basis) {
    JobFacts facts{.basis = basis,
                   .fingerprint = {},
                   .loop = {},
                   .firstSplit = std::nullopt,
                   .startFindings = {},
                   .checkedLines = {}};
    const LineList copied = text.CopiedLines();
    // The copied lines each ended by '\n' are the text's bytes, with one '\n' more unless the
    // text ends with a line break (whose empty last line is not copied): one pass over one
    // buffer instead of a call per line. The hash takes a byte at a time, some 0.3 s for a
    // 41 M-line job, so it goes beside the passes over the lines (where no thread is to be had,
    // after them).
    std::future<std::string> fingerprint =
        std::async(std::launch::async | std::launch::deferred, [&text, &copied] {
            FnvHash hash;
            hash.Add(text.Bytes());
            if (copied.Size() == text.LineCount())
                hash.Add("\n");
            return hash.Hex();
        });
    facts.loop = FindLoop(copied);
    for (std::size_t line = 0; line < copied.Size(); ++line) {
        if (!basis.wrap.FitsOneRow(copied.At(line))) {
            facts.firstSplit = line;
            break;
        }
    }
    JobCheckRules start{.notesSkipped = basis.notesSkipped,
                        .cycles = std::nullopt,
                        .restartSendsLoop = true,
                        .rowsOf = {}};
    facts.startFindings = CheckJob(copied, start);
    facts.checkedLines = FindingLines(CheckJob(copied, MarginRules(basis.notesSkipped)));
    facts.fingerprint = fingerprint.get();
    return facts;
}

JobText PreparedJobText(std::string bytes, const JobFacts::Basis& basis) {
    JobText text;
    text.Assign(std::move(bytes));
    text.SetFacts(std::make_shared<const JobFacts>(WorkOutFacts(text, basis)));
    return text;
}

}  // namespace tarkelo
