#include "job/job_program.h"

#include "core/ascii.h"

namespace tarkelo {

bool IsLoopStart(std::string_view line) {
    return SameNameIgnoringAsciiCase(line, "LOOP");
}

bool IsLoopEnd(std::string_view line) {
    return SameNameIgnoringAsciiCase(line, "ENDL");
}

}  // namespace tarkelo
