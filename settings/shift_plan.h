#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "settings/profile_file.h"

namespace tarkelo {

// The shift plan of Setup.ini, section [Smeny], set by hand and never written by the program:
//   Smena1=06:00-14:00        a shift every day, from its start to its end in local clock time
//   Smena3=22:00-06:00        an end at or before the start is on the next day
//   Prestavka1=10:00-10:30    a planned break, every day, taken off the shifts it falls in
//   Smena1.So=                a weekday's own entry: empty drops that day's shift,
//   Smena1.Ne=08:00-12:00     a time changes it (Po Ut St Ct Pa So Ne)
// Numbers go from 1 to kMaxPlanEntries; a shift on one weekday only needs no everyday entry.
inline constexpr int kMaxPlanEntries = 20;
inline constexpr int kDaysOfWeek = 7;

// A stretch of a day in minutes after local midnight; `toMinute` at or before `fromMinute` ends
// on the next day.
struct ClockSpan {
    int fromMinute = 0;
    int toMinute = 0;
    bool EndsNextDay() const { return toMinute <= fromMinute; }
    bool operator==(const ClockSpan&) const = default;
};

// One numbered shift or break: its span on each weekday (Monday first), none where it has none.
struct PlanEntry {
    int number = 0;
    std::array<std::optional<ClockSpan>, kDaysOfWeek> days;
    bool operator==(const PlanEntry&) const = default;
};

struct ShiftPlan {
    std::vector<PlanEntry> shifts;  // by number
    std::vector<PlanEntry> breaks;  // by number
    bool Empty() const { return shifts.empty(); }
    bool operator==(const ShiftPlan&) const = default;
};

// The plan and what was wrong with it: each bad entry named ("Smena2.So \"7:00\" neni cas
// HH:MM-HH:MM") and left out, the rest kept.
struct ShiftPlanReading {
    ShiftPlan plan;
    std::vector<std::string> problems;
};

// "HH:MM-HH:MM" (00:00 to 23:59, blanks around the parts allowed); a span of no length is refused.
Result<ClockSpan> ParseClockSpan(std::string_view text);

ShiftPlanReading ReadShiftPlan(const ProfileText& text);
// The plan of the settings file at `path`, each problem prefixed with "<path>: [Smeny] ".
ShiftPlanReading LoadShiftPlan(const std::string& path);

}  // namespace tarkelo
