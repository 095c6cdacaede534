/*
 * Reads two optional date texts into millisecond bounds, the upper one exclusive, and words the
 * same pair for a heading.
 */
#include "record/report_range.h"

#include "record/production_days.h"

namespace tarkelo {

Result<ReportDays> ReportDaysOf(const std::string& since, const std::string& until) {
    ReportDays days;
    for (const auto& [text, bound] :
         {std::pair{&since, &days.sinceMs}, std::pair{&until, &days.untilMs}}) {
        // An empty text leaves its bound unset, so that side stays open.
        if (text->empty())
            continue;
        *bound = LocalDayStartOf(*text);
        if (!*bound)
            return Failure{"Neplatne datum \"" + *text + "\" (ocekava se RRRR-MM-DD)."};
    }
    // Until 2026-03-10 becomes the start of 2026-03-11, so 23:59 on the 10th still lies below the
    // bound.
    if (days.untilMs)
        days.untilMs = NextLocalDayStart(*days.untilMs);  // the day named is included
    return days;
}

std::string RangeText(const std::string& since, const std::string& until) {
    if (since.empty() && until.empty())
        return "cely zaznam";
    std::string text;
    if (!since.empty())
        text += "od " + since;
    if (!until.empty())
        text += (text.empty() ? "do " : " do ") + until;
    return text;
}

}  // namespace tarkelo
