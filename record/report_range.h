#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/result.h"

namespace tarkelo {

// The days a report from the command line asks for with --since and --until (YYYY-MM-DD, local;
// empty when not given): one reading for every report, so that they take the same dates alike.
struct ReportDays {
    std::optional<std::int64_t> sinceMs;  // the start of the first day
    std::optional<std::int64_t> untilMs;  // the start of the day after the last (that one counts)
};
// A failure for a date that is no YYYY-MM-DD day, in the operator's words.
Result<ReportDays> ReportDaysOf(const std::string& since, const std::string& until);

// The range as a report's first line names it: "cely zaznam", "od 2026-03-09 do 2026-03-10".
std::string RangeText(const std::string& since, const std::string& until);

}  // namespace tarkelo
