#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "job/fields.h"
#include "job/parameters.h"

namespace tarkelo {

// Where a run stands at the first line of a piece: all the run engine needs to go on from there
// exactly as if it had never stopped. The running list is the job's lines as "Start" took them
// (known by their count and fingerprint, not copied: a 1 M-line job is 25 MB) with the lines the
// run rewrote since ("LOOP" and its count).
struct RunPosition {
    std::string jobFingerprint;  // FnvHash::Hex of the lines "Start" took, each ended by '\n'
    std::int64_t jobLines = 0;
    std::map<int, std::string> rewrittenLines;

    int selection = -1;   // CurrentLine
    std::string pending;  // PendingCommand
    std::int32_t loopStart = 0;
    std::int32_t loopCount = 0;
    ParameterValues values;
    std::array<std::string, kFields.size()> fieldTexts;  // in the order of Field

    std::int32_t cycles = 0;      // the count "Start" read from Edit2
    std::int64_t passesDone = 0;  // passes of the loop completed in this run

    bool operator==(const RunPosition&) const = default;
};

// The run journal's keys for the parts of a position a refusal names (run/run_journal.cpp writes
// them, the sequencer names them when a position does not fit the job).
inline constexpr std::string_view kPendingKey = "Prikaz";
inline constexpr std::string_view kLoopStartKey = "LoopStart";
inline constexpr std::string_view kRewrittenPrefix = "Radek.";

}  // namespace tarkelo
