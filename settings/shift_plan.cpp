/*
 * Turns the Smeny section of an INI text into a plan of shifts and breaks. ReadShiftPlan goes
 * through the entry numbers and has ReadEntry combine an everyday span with weekday exceptions;
 * ParseClockSpan turns each span into minutes since midnight. A span that does not parse does not
 * stop the reading: it is left out and described in a list of problems returned beside the plan.
 * LoadShiftPlan does the same for a file and names that file in each problem.
 */
#include "settings/shift_plan.h"

namespace tarkelo {

namespace {

constexpr std::string_view kSection = "Smeny";
// The order matters: a name's position is the day's index in PlanEntry::days, so Po is 0 and Ne is
// 6.
constexpr std::string_view kWeekdays[kDaysOfWeek] = {"Po", "Ut", "St", "Ct", "Pa", "So", "Ne"};
// ReadString gives this back for a key that is not there, which tells a missing weekday entry
// (the everyday one holds) from an empty one (no shift that day). A value of one NUL byte alone,
// which no hand-written plan holds, reads as missing too.
constexpr std::string_view kMissing{"\0", 1};

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

std::optional<int> ClockMinute(std::string_view text) {
    text = Trimmed(text);
    const std::size_t colon = text.find(':');
    // One or two characters before the colon and exactly two after it: "6:00" has its colon at 1
    // and size 4 and passes, "6:5" has size 3 and fails.
    if (colon == std::string_view::npos || colon == 0 || colon > 2 || text.size() != colon + 3)
        return std::nullopt;
    int hour = 0;
    int minute = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i == colon)
            continue;
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
        int& part = i < colon ? hour : minute;
        part = part * 10 + (text[i] - '0');
    }
    // The result runs from 0 to 1439, so "24:00" is refused; "22:30" gives 22 * 60 + 30 = 1350.
    if (hour > 23 || minute > 59)
        return std::nullopt;
    return hour * 60 + minute;
}

// The entry `name` (Smena, Prestavka) number `number`: its everyday span, then each weekday's own.
std::optional<PlanEntry> ReadEntry(const ProfileText& text, std::string_view name, int number,
                                   std::vector<std::string>& problems) {
    const std::string key = std::string(name) + std::to_string(number);
    auto spanOf = [&](const std::string& entryKey,
                      const std::string& value) -> std::optional<ClockSpan> {
        Result<ClockSpan> span = ParseClockSpan(value);
        if (!span) {
            problems.push_back(entryKey + " \"" + value + "\" " + span.error());
            return std::nullopt;
        }
        return *span;
    };
    PlanEntry entry;
    entry.number = number;
    const std::string everyDay = text.ReadString(kSection, key, kMissing);
    // A missing, empty or unparsable everyday entry leaves all days without a span, and the
    // weekday entries below can still fill some.
    if (everyDay != kMissing && !everyDay.empty()) {
        if (const std::optional<ClockSpan> span = spanOf(key, everyDay))
            entry.days.fill(span);
    }
    // With Smena1=6:00-14:00, Smena1.Pa=6:00-12:00 and an empty Smena1.So, Friday becomes 360 to
    // 720, Saturday has no shift and the other days keep 360 to 840.
    for (int day = 0; day < kDaysOfWeek; ++day) {
        const std::string dayKey = key + "." + std::string(kWeekdays[day]);
        const std::string value = text.ReadString(kSection, dayKey, kMissing);
        if (value == kMissing)
            continue;
        if (value.empty()) {
            entry.days[day].reset();
            continue;
        }
        // A bad weekday entry leaves that day as the everyday entry has it.
        if (const std::optional<ClockSpan> span = spanOf(dayKey, value))
            entry.days[day] = span;
    }
    // An entry without a span on any day is dropped, but the problems it reported stay in the
    // list.
    bool onSomeDay = false;
    for (const std::optional<ClockSpan>& day : entry.days) onSomeDay = onSomeDay || day;
    if (!onSomeDay)
        return std::nullopt;
    return entry;
}

}  // namespace

Result<ClockSpan> ParseClockSpan(std::string_view text) {
    const std::size_t dash = text.find('-');
    if (dash == std::string_view::npos)
        return Failure{"neni cas HH:MM-HH:MM"};
    // The split is at the first dash, so a second one ends up in the right-hand part and fails
    // there. Blanks around the dash are trimmed by ClockMinute.
    const std::optional<int> from = ClockMinute(text.substr(0, dash));
    const std::optional<int> to = ClockMinute(text.substr(dash + 1));
    if (!from || !to)
        return Failure{"neni cas HH:MM-HH:MM"};
    // Only equal times are refused here; an end before the start passes, so "22:00-6:00" gives
    // 1320 and 360.
    if (*from == *to)
        return Failure{"zacina a konci ve stejny cas"};
    return ClockSpan{*from, *to};
}

ShiftPlanReading ReadShiftPlan(const ProfileText& text) {
    ShiftPlanReading reading;
    // Every number up to the limit is tried, so a gap such as Smena1 and Smena3 without Smena2
    // does not end the search.
    for (int number = 1; number <= kMaxPlanEntries; ++number) {
        if (std::optional<PlanEntry> shift = ReadEntry(text, "Smena", number, reading.problems))
            reading.plan.shifts.push_back(*shift);
        if (std::optional<PlanEntry> pause = ReadEntry(text, "Prestavka", number, reading.problems))
            reading.plan.breaks.push_back(*pause);
    }
    return reading;
}

ShiftPlanReading LoadShiftPlan(const std::string& path) {
    ShiftPlanReading reading = ReadShiftPlan(ReadProfileFile(path));
    // A problem then reads like: <path>: [Smeny] Smena1 "6-14" neni cas HH:MM-HH:MM.
    for (std::string& problem : reading.problems) problem = path + ": [Smeny] " + problem;
    return reading;
}

}  // namespace tarkelo
