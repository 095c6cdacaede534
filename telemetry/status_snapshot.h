#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "link/motor_status.h"
#include "run/run_status.h"

namespace tarkelo {

// What the machine's state topic says: the status line's content taken apart into values a
// dashboard can use, and what the window shows beside it.
struct StatusSnapshot {
    std::string state;                   // the status line's first field ("Stoji", "Bezi", ...)
    std::optional<int> line;             // "Radek i/n": i (1-based); none while no line is selected
    std::optional<int> lines;            // n; none when the field is left out
    std::optional<std::int64_t> pass;    // "Cyklus k/N": k; none without a loop end
    std::optional<std::int64_t> passes;  // N; none where the end cannot be known
    std::int64_t pieces = 0;             // the "Kusu" counter
    std::string runTime;                 // "h:mm:ss" since "Start"; empty before the first run
    std::string remaining;               // the estimate "h:mm:ss"; empty without one
    std::array<MotorStatus, 3> motors{MotorStatus::TimeOut, MotorStatus::TimeOut,
                                      MotorStatus::TimeOut};
    bool portOpen = false;
    // Whole seconds since the last complete reply (since the opening before the first); none
    // while the port is closed. Whole seconds: a tenth would change the message at every reply.
    std::optional<std::int64_t> replyAgeSeconds;
    bool replyOverdue = false;        // the status line draws the reply's age in red
    std::string lostCommand;          // "Prikaz ... mozna nedosel": the command; empty for none
    std::vector<std::string> alarms;  // every red field's text, in the status line's order
    std::string job;                  // the job file's name without its folder
};

// Takes apart the status line's `fields` (RunEngine::StatusFields, in the order RunStatus::Fields
// gives them) with the motor states, the piece counter and the job file's path.
StatusSnapshot GatherSnapshot(const std::vector<StatusField>& fields, const MotorStateTable& motors,
                              std::int64_t pieces, const std::string& jobFile);

// The snapshot as the JSON object of the state topic (see the README's schema), with the machine's
// name and the program's version.
std::string StatusJson(const StatusSnapshot& snapshot, const std::string& machine,
                       const std::string& version);

}  // namespace tarkelo
