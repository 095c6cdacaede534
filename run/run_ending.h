#pragma once

#include <optional>
#include <string_view>

namespace tarkelo {

// How a run ended, for the run journal and the production record alike. Both files keep the short
// names ("hotovo", ...); the production window and the report show the texts (EndingText). The
// journal only ever writes the first four: it is rewritten as the run goes, so it never finds a
// run interrupted, and a lost link is no end of its own there.
enum class RunEnding {
    Going,        // "bezi": no end yet (a run under way, or one a crash cut short)
    Finished,     // "Hotovo": the last line was taken
    Stopped,      // "STOP", or a continuation the operator declined
    Closed,       // the window was closed during the run
    LinkLost,     // the run was held for a lost link when it ended (closed or stopped)
    Interrupted,  // found still going at the next start: a kill, a crash or a power cut
};

const char* EndingName(RunEnding ending);  // "bezi", "hotovo", "stop", "zavreno", "spojeni", ...
const char* EndingText(RunEnding ending);  // "Bezi", "Hotovo", "STOP", "Zavreno", ...
std::optional<RunEnding> EndingFromName(std::string_view name);

}  // namespace tarkelo
