#include "record/report.h"

#include <cstdio>
#include <filesystem>

#include "record/production_csv.h"
#include "record/production_days.h"
#include "record/record_database.h"
#include "record/report_range.h"
#include "record/text_table.h"

namespace tarkelo {

namespace {

std::string Number(std::int64_t value) {
    return std::to_string(value);
}

std::vector<std::string> Prepended(std::string first, std::vector<std::string> rest) {
    rest.insert(rest.begin(), std::move(first));
    return rest;
}

}  // namespace

std::string MinutesText(std::int64_t ms, char decimalMark) {
    // Tenths of a minute, rounded half up: 6 s is 0,1 min.
    const std::int64_t tenths = (ms + 3000) / 6000;
    return Number(tenths / 10) + decimalMark + Number(tenths % 10);
}

std::string JobText(const std::string& jobFile) {
    return jobFile.empty() ? "(neulozena)" : jobFile;
}

const std::vector<std::string>& RunColumnNames() {
    static const std::vector<std::string> names{"Zacatek",     "Konec",          "Zakazka",
                                                "Ukonceni",    "Kusu",           "Plan",
                                                "Pauza [min]", "Ztraty spojeni", "Mozna nedosel"};
    return names;
}

std::vector<std::string> RunCells(const RunRow& run, char decimalMark) {
    return {LocalTimeText(run.startedMs),
            run.endedMs ? LocalTimeText(*run.endedMs) : "-",
            JobText(run.jobFile),
            EndingText(run.ending),
            Number(run.piecesMade),
            run.piecesPlanned ? Number(*run.piecesPlanned) : "-",
            MinutesText(run.pausedMs, decimalMark),
            Number(run.linkLosses),
            Number(run.lostCommandWarnings)};
}

const std::vector<std::string>& TotalColumnNames() {
    static const std::vector<std::string> names{"Behu",        "Kusu",           "Plan",
                                                "Pauza [min]", "Ztraty spojeni", "Mozna nedosel"};
    return names;
}

std::vector<std::string> TotalCells(const RunTotals& totals, char decimalMark) {
    return {Number(totals.runs),          Number(totals.piecesMade),
            Number(totals.piecesPlanned), MinutesText(totals.pausedMs, decimalMark),
            Number(totals.linkLosses),    Number(totals.lostCommandWarnings)};
}

std::string UnsureText(const RunTotals& totals) {
    return "Nejiste kusy (mozna nedosel): " + Number(totals.piecesUnsure) + " z " +
           Number(totals.piecesMade);
}

std::string ReportText(const std::vector<RunRow>& runs, const ReportRequest& request) {
    const char mark = request.numberFormat.decimalSeparator;
    std::string text = "Vyroba: " + RangeText(request.since, request.until) + "\n";
    if (runs.empty())
        return text + "\nZadne behy.\n";

    std::vector<std::vector<std::string>> days;
    for (const DayTotal& day : TotalsPerDay(runs))
        days.push_back(Prepended(LocalDateText(day.dayStartMs), TotalCells(day.totals, mark)));
    const RunTotals all = TotalOf(runs);
    days.push_back(Prepended("Celkem", TotalCells(all, mark)));
    text += "\nPo dnech\n" + TextTable(Prepended("Den", TotalColumnNames()), days, 1);
    text += UnsureText(all) + "\n";

    std::vector<std::vector<std::string>> jobs;
    for (const JobTotal& job : TotalsPerJob(runs))
        jobs.push_back(Prepended(JobText(job.jobFile), TotalCells(job.totals, mark)));
    text += "\nPo zakazkach\n" + TextTable(Prepended("Zakazka", TotalColumnNames()), jobs, 1);

    std::vector<std::vector<std::string>> rows;
    for (const RunRow& run : runs) rows.push_back(RunCells(run, mark));
    text += "\nBehy\n" + TextTable(RunColumnNames(), rows, 4);
    return text;
}

std::string RunsCsv(const std::vector<RunRow>& runs, NumberFormat format) {
    std::vector<std::vector<std::string>> rows;
    rows.reserve(runs.size());
    for (const RunRow& run : runs) rows.push_back(RunCells(run, format.decimalSeparator));
    return CsvTable(RunColumnNames(), rows, CsvFormatFor(format));
}

int RunReport(const ReportRequest& request, std::string& out, std::string& error) {
    const Result<ReportDays> days = ReportDaysOf(request.since, request.until);
    if (!days) {
        error = days.error();
        return 1;
    }
    RecordDatabase record;
    if (!record.Open(request.recordPath, RecordDatabase::Mode::Read)) {
        error = "Nelze otevrit zaznam vyroby: " + record.Error();
        return 1;
    }
    ProductionQuery query(record.Db());
    const std::vector<RunRow> runs = query.Runs(days->sinceMs, days->untilMs);
    if (!query.Error().empty()) {
        error = "Nelze cist zaznam vyroby: " + request.recordPath + ": " + query.Error();
        return 1;
    }
    out = request.csv ? RunsCsv(runs, request.numberFormat) : ReportText(runs, request);
    return 0;
}

}  // namespace tarkelo
