/*
 * Converts between epoch milliseconds and the local calendar. Each function breaks a time into
 * local fields with LocalTm; the day and week functions change the day field and let MidnightMs
 * turn it back, so the C library accounts for clock changes and month lengths. The hour start is
 * instead found by subtraction, and the text functions go through Format.
 */
#include "record/production_days.h"

#include <cstdio>
#include <ctime>

namespace tarkelo {

namespace {

std::tm LocalTm(std::int64_t ms) {
    // Floor division, so that a time before the epoch falls in its own second.
    const std::time_t seconds = static_cast<std::time_t>(ms >= 0 ? ms / 1000 : (ms - 999) / 1000);
    std::tm local{};
    localtime_r(&seconds, &local);
    return local;
}

// The local midnight that starts year/month/day; mktime puts day 32 into the next month.
std::int64_t MidnightMs(int year, int month, int day) {
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_isdst = -1;  // mktime finds whether summer time is in force then
    return static_cast<std::int64_t>(std::mktime(&local)) * 1000;
}

// The longest format used here gives 19 characters, well within the buffer; strftime returns 0
// when a text does not fit, which would give an empty string.
std::string Format(std::int64_t ms, const char* format) {
    const std::tm local = LocalTm(ms);
    char text[32];
    const std::size_t length = std::strftime(text, sizeof text, format, &local);
    return std::string(text, length);
}

}  // namespace

std::optional<std::int64_t> LocalDayStartOf(const std::string& date) {
    int year = 0;
    int month = 0;
    int day = 0;
    char end = 0;
    if (date.size() != 10 || date[4] != '-' || date[7] != '-' ||
        std::sscanf(date.c_str(), "%4d-%2d-%2d%c", &year, &month, &day, &end) != 3)
        return std::nullopt;
    // sscanf alone would take a sign or a blank as part of a number, as in "2026-+1-05", so each
    // digit position is checked as well.
    for (const std::size_t digit : {0, 1, 2, 3, 5, 6, 8, 9}) {
        if (date[digit] < '0' || date[digit] > '9')
            return std::nullopt;
    }
    if (month < 1 || month > 12 || day < 1 || day > 31 || year < 1970)
        return std::nullopt;
    const std::int64_t start = MidnightMs(year, month, day);
    // mktime moves a day that does not exist into the next month without an error, so the result
    // is converted back and compared with what was asked.
    const std::tm back = LocalTm(start);
    if (back.tm_mday != day || back.tm_mon != month - 1)
        return std::nullopt;  // 30 February became 2 March
    return start;
}

std::int64_t LocalDayStart(std::int64_t ms) {
    const std::tm local = LocalTm(ms);
    return MidnightMs(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

std::int64_t NextLocalDayStart(std::int64_t ms) {
    const std::tm local = LocalTm(ms);
    return MidnightMs(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday + 1);
}

std::int64_t LocalWeekStart(std::int64_t ms) {
    const std::tm local = LocalTm(ms);
    // tm_wday counts from Sunday as 0, so Monday gives 0 and Sunday 6. The day passed on may be
    // zero or negative, which mktime carries back into the month before.
    const int daysSinceMonday = (local.tm_wday + 6) % 7;
    return MidnightMs(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday - daysSinceMonday);
}

// Subtracts the minutes and seconds instead of asking mktime, because a clock hour that occurs
// twice when summer time ends would be ambiguous there; this way each occurrence keeps its own
// start.
std::int64_t LocalHourStart(std::int64_t ms) {
    std::tm local = LocalTm(ms);
    const std::int64_t intoHour = (local.tm_min * 60 + local.tm_sec) * std::int64_t{1000};
    // The remainder of a negative time is negative in C++, so it is shifted into 0 to 999: -1
    // gives 999, matching the floor in LocalTm.
    const std::int64_t msIntoSecond = ((ms % 1000) + 1000) % 1000;
    return ms - intoHour - msIntoSecond;
}

std::string LocalDateText(std::int64_t ms) {
    return Format(ms, "%Y-%m-%d");
}

std::string LocalTimeText(std::int64_t ms) {
    return Format(ms, "%Y-%m-%d %H:%M:%S");
}

std::string LocalHourText(std::int64_t ms) {
    return Format(ms, "%H:%M");
}

}  // namespace tarkelo
