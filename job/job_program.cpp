#include "job/job_program.h"

#include "core/ascii.h"
#include "job/job_text.h"

namespace tarkelo {

bool IsLoopStart(std::string_view line) {
    return SameNameIgnoringAsciiCase(line, "LOOP");
}

bool IsLoopEnd(std::string_view line) {
    return SameNameIgnoringAsciiCase(line, "ENDL");
}

std::vector<std::string> SplitEditorLines(std::string_view text) {
    JobText lines;
    lines.Assign(std::string(text));
    return lines.CopiedLines().ToVector();
}

}  // namespace tarkelo
