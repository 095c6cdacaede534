#include "job/job_program.h"

#include "core/ascii.h"

namespace tarkelo {

bool IsLoopStart(std::string_view line) {
    return SameNameIgnoringAsciiCase(line, "LOOP");
}

bool IsLoopEnd(std::string_view line) {
    return SameNameIgnoringAsciiCase(line, "ENDL");
}

LoopSpan FindLoop(const LineList& lines) {
    LoopSpan span;
    for (std::size_t i = 0; i < lines.Size(); ++i) {
        if (span.start < 0) {
            if (IsLoopStart(lines.At(i)))
                span.start = static_cast<int>(i);
        } else if (IsLoopEnd(lines.At(i))) {
            span.end = static_cast<int>(i);
            return span;
        }
    }
    return {};
}

}  // namespace tarkelo
