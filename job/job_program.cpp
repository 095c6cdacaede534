#include "job/job_program.h"

#include "core/ascii.h"
#include "job/job_facts.h"

namespace tarkelo {

bool IsLoopStart(std::string_view line) {
    return SameNameIgnoringAsciiCase(line, "LOOP");
}

bool IsLoopEnd(std::string_view line) {
    return SameNameIgnoringAsciiCase(line, "ENDL");
}

LoopSpan FindLoop(const LineList& lines) {
    if (const JobFacts* facts = lines.Facts())
        return facts->loop;
    LoopSpan span;
    int firstLoop = -1;
    int depth = 0;      // LOOP lines opened since the first one and not yet closed
    int lastLoop = 0;   // the loop start the next ENDL goes back to
    int endAfter = -1;  // the first ENDL after the first LOOP
    for (std::size_t i = 0; i < lines.Size(); ++i) {
        const int index = static_cast<int>(i);
        if (IsLoopStart(lines.At(i))) {
            lastLoop = index;
            if (firstLoop < 0)
                firstLoop = index;
            else if (span.end < 0)
                ++depth;
            continue;
        }
        // Line 0 goes out as typed: an ENDL there ends no loop.
        if (index == 0 || !IsLoopEnd(lines.At(i)))
            continue;
        ++span.loopEnds;
        if (span.end >= 0)
            continue;
        if (firstLoop < 0) {
            span = {0, index, span.loopEnds};
        } else if (depth == 0) {
            span = {lastLoop, index, span.loopEnds};
        } else {
            if (endAfter < 0)
                endAfter = index;
            --depth;
        }
    }
    if (span.end < 0 && endAfter >= 0) {
        // The first LOOP line is never closed: its first loop end makes the pieces.
        int start = 0;
        for (int i = 0; i < endAfter; ++i)
            if (IsLoopStart(lines.At(static_cast<std::size_t>(i))))
                start = i;
        span.start = start;
        span.end = endAfter;
    }
    return span;
}

bool RunEndKnown(const LoopSpan& loop, std::int32_t cycles) {
    return loop.loopEnds == 0 || (loop.loopEnds == 1 && cycles >= 1);
}

}  // namespace tarkelo
