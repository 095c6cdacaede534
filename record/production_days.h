#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tarkelo {

// Days, weeks and hours of the production record in local time (the TZ of the process), from
// and to the record's milliseconds since the epoch. A day that a clock change makes 23 or 25
// hours long is still one day: its start is found by the calendar, never by adding 24 hours.

// The start of the local day "YYYY-MM-DD"; none for any other text or a date that does not exist
// ("2026-02-30").
std::optional<std::int64_t> LocalDayStartOf(const std::string& date);
// The start of the local day, of the next day, and of the week (Monday) that hold `ms`.
std::int64_t LocalDayStart(std::int64_t ms);
std::int64_t NextLocalDayStart(std::int64_t ms);
std::int64_t LocalWeekStart(std::int64_t ms);
// The start of the local clock hour that holds `ms`.
std::int64_t LocalHourStart(std::int64_t ms);

// "2026-12-14", "2026-12-14 06:05:00" and "06:00" in local time.
std::string LocalDateText(std::int64_t ms);
std::string LocalTimeText(std::int64_t ms);
std::string LocalHourText(std::int64_t ms);

}  // namespace tarkelo
