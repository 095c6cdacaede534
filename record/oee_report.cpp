/*
 * Turns shift figures into the Czech OEE report, as a text table or as CSV. RunOeeReport settles
 * the range of days, loads the shift plan, opens the record, has ReadShiftFigures compute the rows
 * and hands them to OeeText or OeeCsv. Both build their rows with ShiftCells, so its cells must
 * stay in step with the two lists of column names. Failures go to the message list with a return
 * of 1.
 */
#include "record/oee_report.h"

#include <cmath>

#include "record/production_csv.h"
#include "record/production_days.h"
#include "record/production_query.h"
#include "record/record_database.h"
#include "record/report.h"
#include "record/report_range.h"
#include "record/text_table.h"

namespace tarkelo {

namespace {

constexpr const char* kNoPlan = "bez planu smen";

// The cells of a shift; `csvEstimate` puts whether the performance rests on an estimate in a
// column of its own (a spreadsheet reads the fraction as a number), else beside the figure.
std::vector<std::string> ShiftCells(const ShiftFigures& figures, bool withPlan, char mark,
                                    bool csvEstimate) {
    const PlannedShift& shift = figures.shift;
    std::string performance = FractionText(figures.performance, mark);
    if (figures.estimated && !csvEstimate)
        performance += " (odhad)";
    // The order and number of cells must match OeeColumnNames (12), or OeeCsvColumnNames (13) once
    // the estimate column is added.
    std::vector<std::string> cells{
        LocalDateText(shift.dayStartMs),
        withPlan ? std::to_string(shift.number) : "-",
        withPlan ? LocalHourText(shift.startMs) : "-",
        withPlan ? LocalHourText(shift.endMs) : "-",
        shift.plannedBusyMs ? MinutesText(*shift.plannedBusyMs, mark) : kNoPlan,
        MinutesText(figures.productionMs, mark),
        std::to_string(figures.pieces),
        std::to_string(figures.good),
        withPlan ? FractionText(figures.availability, mark) : kNoPlan,
        performance,
        FractionText(figures.quality, mark),
        withPlan ? FractionText(figures.oee, mark) : kNoPlan,
    };
    if (csvEstimate)
        cells.push_back(figures.estimated ? "ano" : "ne");
    return cells;
}

}  // namespace

std::string FractionText(const std::optional<double>& value, char decimalMark) {
    if (!value)
        return "-";
    // Thousandths, rounded half up; never the C library's formatting, which follows the locale.
    const long long thousandths = std::llround(*value * 1000.0);
    // 0.0456 is 46 thousandths: the remainder "46" is padded to "046" and the whole part is 0,
    // giving "0,046". The value must not be negative, as the remainder would then carry a sign and
    // the padding width go wrong.
    std::string decimals = std::to_string(thousandths % 1000);
    decimals.insert(0, 3 - decimals.size(), '0');
    return std::to_string(thousandths / 1000) + decimalMark + decimals;
}

// Built once on first use, so the reference stays valid until the program ends.
const std::vector<std::string>& OeeColumnNames() {
    static const std::vector<std::string> names{"Den",        "Smena",        "Od",      "Do",
                                                "Plan [min]", "Vyroba [min]", "Kusu",    "Dobrych",
                                                "Dostupnost", "Vykon",        "Kvalita", "OEE"};
    return names;
}

const std::vector<std::string>& OeeCsvColumnNames() {
    static const std::vector<std::string> names{
        "datum",          "smena", "od",      "do",         "planovany_cas_min",
        "cas_vyroby_min", "kusu",  "dobrych", "dostupnost", "vykon",
        "kvalita",        "oee",   "odhad"};
    return names;
}

std::string OeeText(const std::vector<ShiftFigures>& shifts, bool withPlan,
                    const OeeReportRequest& request) {
    std::string text = "OEE po smenach: " + RangeText(request.since, request.until) + "\n";
    if (!withPlan)
        text += "Bez planu smen ([Smeny] v Setup.ini): dostupnost a OEE nelze spocitat.\n";
    // Without a plan the rows are the days something was made on; with one, the planned shifts.
    if (shifts.empty())
        return text + (withPlan ? "\nZadne smeny.\n" : "\nZadne behy.\n");
    std::vector<std::vector<std::string>> rows;
    for (const ShiftFigures& figures : shifts)
        rows.push_back(ShiftCells(figures, withPlan, request.numberFormat.decimalSeparator, false));
    text += '\n';
    text += TextTable(OeeColumnNames(), rows, 4);
    bool estimated = false;
    for (const ShiftFigures& figures : shifts) estimated = estimated || figures.estimated;
    // The 30 days in this note are plain text: a change of kEstimateDays has to be made here too.
    if (estimated)
        text +=
            "(odhad): beh bez idealniho casu artiklu, vykon podle nejlepsiho tempa teze ulohy "
            "za poslednich 30 dni\n";
    return text;
}

std::string OeeCsv(const std::vector<ShiftFigures>& shifts, bool withPlan, NumberFormat format) {
    std::vector<std::vector<std::string>> rows;
    for (const ShiftFigures& figures : shifts)
        rows.push_back(ShiftCells(figures, withPlan, format.decimalSeparator, true));
    return CsvTable(OeeCsvColumnNames(), rows, CsvFormatFor(format));
}

int RunOeeReport(const OeeReportRequest& request, std::string& out,
                 std::vector<std::string>& messages) {
    const Result<ReportDays> days = ReportDaysOf(request.since, request.until);
    if (!days) {
        messages.push_back(days.error());
        return 1;
    }
    const ShiftPlanReading plan = LoadShiftPlan(request.settingsPath);
    // Problems in the plan are only reported; the report goes on with the plan as loaded and can
    // still return 0.
    messages.insert(messages.end(), plan.problems.begin(), plan.problems.end());
    RecordDatabase record;
    if (!record.Open(request.recordPath, RecordDatabase::Mode::Read)) {
        messages.push_back("Nelze otevrit zaznam vyroby: " + record.Error());
        return 1;
    }
    auto unreadable = [&](const std::string& why) {
        messages.push_back("Nelze cist zaznam vyroby: " + request.recordPath + ": " + why);
        return 1;
    };
    // The days asked for; a bound not given is the day of the first or the last run.
    ProductionQuery query(record.Db());
    // These runs serve only to fill in a bound not given, taking the list as newest first: back()
    // is the earliest run, front() the latest.
    const std::vector<RunRow> runs = query.Runs(days->sinceMs, days->untilMs);
    if (!query.Error().empty())
        return unreadable(query.Error());
    std::vector<ShiftFigures> shifts;
    const std::optional<std::int64_t> first =
        days->sinceMs ? days->sinceMs
                      : (runs.empty() ? std::nullopt : std::optional(runs.back().startedMs));
    // untilMs is exclusive, the midnight that ends the last day. Without taking off 1 ms,
    // PlannedShifts, which includes the day of its last bound, would add the following day.
    const std::optional<std::int64_t> last =
        days->untilMs ? std::optional(*days->untilMs - 1)
                      : (runs.empty() ? std::nullopt : std::optional(runs.front().startedMs));
    // A record without runs when a bound is missing, or a range that runs backwards, leaves no
    // shifts; the report is then written without rows and counts as a success.
    if (first && last && *first <= *last) {
        Result<std::vector<ShiftFigures>> figures =
            ReadShiftFigures(record.Db(), plan.plan, *first, *last);
        if (!figures)
            return unreadable(figures.error());
        shifts = std::move(*figures);
    }
    // The same test decides in PlannedShifts between planned shifts and whole days, so the cells
    // agree with the rows.
    const bool withPlan = !plan.plan.Empty();
    // Set only on success; the early returns leave the caller's text as it was.
    out = request.csv ? OeeCsv(shifts, withPlan, request.numberFormat)
                      : OeeText(shifts, withPlan, request);
    return 0;
}

}  // namespace tarkelo
