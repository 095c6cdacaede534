#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "link/motor_status.h"
#include "run/run_view.h"

namespace tarkelo {

// What the machine's state topic says: the run's view in values a dashboard can use, and what the
// window shows beside it.
struct StatusSnapshot {
    std::string state;                   // the phase as the status line names it ("Stoji", ...)
    std::optional<int> line;             // the selected line (1-based); none while none is
    std::optional<int> lines;            // the running list's lines; none when not shown
    std::optional<std::int64_t> pass;    // the pass under way; none without a loop end
    std::optional<std::int64_t> passes;  // the run's passes; none where the end cannot be known
    std::int64_t pieces = 0;             // the "Kusu" counter
    std::string runTime;                 // "h:mm:ss" since "Start"; empty before the first run
    std::string remaining;               // the estimate "h:mm:ss"; empty without one
    std::array<MotorStatus, 3> motors{MotorStatus::TimeOut, MotorStatus::TimeOut,
                                      MotorStatus::TimeOut};
    bool portOpen = false;
    // Whole seconds since the last complete reply; none while the port is closed and before the
    // first reply since it opened. Whole seconds: a tenth would change the message at every reply.
    std::optional<std::int64_t> replyAgeSeconds;
    bool replyOverdue = false;        // the status line draws the reply's age in red
    std::string lostCommand;          // the command that may not have arrived; empty for none
    std::vector<std::string> alarms;  // every red field's text, in the status line's order
    std::string job;                  // the job file's name without its folder
};

// The state message's values for `view` (RunEngine::View, with the window's own alarms), with the
// motor states and the job file's path.
StatusSnapshot GatherSnapshot(const RunView& view, const MotorStateTable& motors,
                              const std::string& jobFile);

// The snapshot as the JSON object of the state topic (see the README's schema), with the machine's
// name and the program's version.
std::string StatusJson(const StatusSnapshot& snapshot, const std::string& machine,
                       const std::string& version);

}  // namespace tarkelo
