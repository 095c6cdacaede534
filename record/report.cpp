/*
 * Turns the runs of a time range into a plain-text report or CSV tables. RunReport resolves the
 * dates, reads runs and scrap from a record opened to read only, narrows the runs to one order if
 * asked, and hands them to ReportText or ReportCsv. Both formats build their tables from the same
 * pairs of functions, one for headings and one for a row's cells; the two of a pair must keep the
 * same number and order of columns. The order and article tables are added only when a run was
 * made for an order.
 */
#include "record/report.h"

#include <cstdio>
#include <filesystem>

#include "record/articles.h"
#include "record/orders.h"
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

// Takes the list by value, so the shared static heading lists can be passed in without being
// changed.
std::vector<std::string> Prepended(std::string first, std::vector<std::string> rest) {
    rest.insert(rest.begin(), std::move(first));
    return rest;
}

std::string ReportRangeText(const ReportRequest& request) {
    const std::string range = RangeText(request.since, request.until);
    return request.order.empty() ? range : range + ", zakazka " + request.order;
}

// The four cells that the order and article tables have in common, in the order of the last four
// headings of both.
std::vector<std::string> OrderTotalsCells(const OrderTotals& totals, char decimalMark) {
    return {Number(totals.good), Number(totals.scrap), MinutesText(totals.workedMs, decimalMark),
            Number(totals.runs)};
}

std::vector<std::vector<std::string>> OrderRows(const std::vector<OrderTotal>& orders, char mark) {
    std::vector<std::vector<std::string>> rows;
    for (const OrderTotal& order : orders) rows.push_back(OrderTotalCells(order, mark));
    return rows;
}

// Sums the order totals instead of going back to the runs, so the article table agrees with the
// order table.
std::vector<std::vector<std::string>> ArticleRows(const std::vector<OrderTotal>& orders,
                                                  char mark) {
    std::vector<std::vector<std::string>> rows;
    for (const ArticleTotal& article : TotalsPerArticle(orders))
        rows.push_back(ArticleTotalCells(article, mark));
    return rows;
}

// Whether the record has the order: a record older than the orders has none.
Result<void> CheckOrderKnown(QSqlDatabase& db, const std::string& number) {
    // The tables are checked first, so that an older record is not searched for orders. Any
    // failure of the search is reported as an unknown order.
    if (HasArticleTables(db) && FindOrder(db, number))
        return {};
    return Failure{"Zakazka " + number + " neni v zaznamu vyroby."};
}

}  // namespace

// Expects a duration that is not negative; a negative one would put a sign on the digit after the
// mark too.
std::string MinutesText(std::int64_t ms, char decimalMark) {
    // Tenths of a minute, rounded half up: 6 s is 0,1 min.
    const std::int64_t tenths = (ms + 3000) / 6000;
    // For 90 000 ms the tenths are 93 000 / 6000 = 15, written 1,5. 2999 ms gives 0,0 and 3000 ms
    // is the first to give 0,1.
    return Number(tenths / 10) + decimalMark + Number(tenths % 10);
}

// A job without a file still needs a name, as this text labels its row in the table of jobs.
std::string JobText(const std::string& jobFile) {
    return jobFile.empty() ? "(neulozena)" : jobFile;
}

// Nine headings for the nine cells of RunCells. "Zakazka" stands over the job's file name here; in
// OrderTotalColumnNames it stands over the order number.
const std::vector<std::string>& RunColumnNames() {
    static const std::vector<std::string> names{"Zacatek",     "Konec",          "Zakazka",
                                                "Ukonceni",    "Kusu",           "Plan",
                                                "Pauza [min]", "Ztraty spojeni", "Mozna nedosel"};
    return names;
}

// A dash marks an end or a plan that the run does not have, so it is not read as a zero.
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

// Six cells under TotalColumnNames. They carry no label: the caller puts a day, a job or "Celkem"
// in front, and the matching heading too.
std::vector<std::string> TotalCells(const RunTotals& totals, char decimalMark) {
    return {Number(totals.runs),          Number(totals.piecesMade),
            Number(totals.piecesPlanned), MinutesText(totals.pausedMs, decimalMark),
            Number(totals.linkLosses),    Number(totals.lostCommandWarnings)};
}

const std::vector<std::string>& OrderTotalColumnNames() {
    static const std::vector<std::string> names{"Zakazka", "Artikl",    "Dobrych",
                                                "Zmetku",  "Cas [min]", "Behu"};
    return names;
}

std::vector<std::string> OrderTotalCells(const OrderTotal& order, char decimalMark) {
    std::vector<std::string> cells = OrderTotalsCells(order.totals, decimalMark);
    // The order and its article go before the four shared cells, which makes the six of
    // OrderTotalColumnNames.
    cells.insert(cells.begin(), {order.order, order.article});
    return cells;
}

const std::vector<std::string>& ArticleTotalColumnNames() {
    static const std::vector<std::string> names{"Artikl", "Dobrych", "Zmetku", "Cas [min]", "Behu"};
    return names;
}

std::vector<std::string> ArticleTotalCells(const ArticleTotal& article, char decimalMark) {
    return Prepended(article.article, OrderTotalsCells(article.totals, decimalMark));
}

// Kept out of the tables as a line of its own, so uncertain pieces show without another column.
// They are part of the pieces made, not in addition to them.
std::string UnsureText(const RunTotals& totals) {
    return "Nejiste kusy (mozna nedosel): " + Number(totals.piecesUnsure) + " z " +
           Number(totals.piecesMade);
}

// Text for people to read: totals per day with a sum, per job, then each run. With no runs it
// stops after the heading and one sentence, without empty tables.
std::string ReportText(const std::vector<RunRow>& runs, const ReportRequest& request,
                       const std::vector<OrderScrap>& scrap) {
    const char mark = request.numberFormat.decimalSeparator;
    std::string text = "Vyroba: " + ReportRangeText(request) + "\n";
    if (runs.empty())
        return text + "\nZadne behy.\n";

    std::vector<std::vector<std::string>> days;
    for (const DayTotal& day : TotalsPerDay(runs))
        days.push_back(Prepended(LocalDateText(day.dayStartMs), TotalCells(day.totals, mark)));
    // The sum is taken from the runs themselves, and the line on uncertain pieces below uses the
    // same totals, so both speak of the same runs.
    const RunTotals all = TotalOf(runs);
    days.push_back(Prepended("Celkem", TotalCells(all, mark)));
    text += "\nPo dnech\n" + TextTable(Prepended("Den", TotalColumnNames()), days, 1);
    text += UnsureText(all) + "\n";

    std::vector<std::vector<std::string>> jobs;
    for (const JobTotal& job : TotalsPerJob(runs))
        jobs.push_back(Prepended(JobText(job.jobFile), TotalCells(job.totals, mark)));
    text += "\nPo zakazkach\n" + TextTable(Prepended("Zakazka", TotalColumnNames()), jobs, 1);

    // The runs are listed in the order they were passed in; nothing is sorted here.
    std::vector<std::vector<std::string>> rows;
    for (const RunRow& run : runs) rows.push_back(RunCells(run, mark));
    text += "\nBehy\n" + TextTable(RunColumnNames(), rows, 4);
    if (!AnyOrderRun(runs))
        return text;
    // After the sections of every run, so that a record without orders reads as it always did.
    const std::vector<OrderTotal> orders = TotalsPerOrder(runs, scrap);
    text += "\nZakazky\n" + TextTable(OrderTotalColumnNames(), OrderRows(orders, mark), 2);
    text += "\nArtikly\n" + TextTable(ArticleTotalColumnNames(), ArticleRows(orders, mark), 1);
    return text;
}

// The decimal mark in the cells and the CSV format both come from `format`, so the two cannot be
// chosen apart.
std::string RunsCsv(const std::vector<RunRow>& runs, NumberFormat format) {
    std::vector<std::vector<std::string>> rows;
    rows.reserve(runs.size());
    for (const RunRow& run : runs) rows.push_back(RunCells(run, format.decimalSeparator));
    return CsvTable(RunColumnNames(), rows, CsvFormatFor(format));
}

// Begins with exactly what RunsCsv gives, and that is the whole result when no run has an order;
// `scrap` is then not used.
std::string ReportCsv(const std::vector<RunRow>& runs, const std::vector<OrderScrap>& scrap,
                      NumberFormat format) {
    std::string csv = RunsCsv(runs, format);
    if (!AnyOrderRun(runs))
        return csv;
    const CsvFormat csvFormat = CsvFormatFor(format);
    const char mark = format.decimalSeparator;
    const std::vector<OrderTotal> orders = TotalsPerOrder(runs, scrap);
    // Each further table brings its own heading row after an extra line break, since the three
    // differ in width: nine, six and five columns.
    csv += "\r\n" + CsvTable(OrderTotalColumnNames(), OrderRows(orders, mark), csvFormat);
    csv += "\r\n" + CsvTable(ArticleTotalColumnNames(), ArticleRows(orders, mark), csvFormat);
    return csv;
}

// Each step returns its own failure text at once, so a report is made only from data that was read
// in full.
Result<std::string> RunReport(const ReportRequest& request) {
    // Done before the record is opened, so a range that is not valid is reported without touching
    // the file.
    const Result<ReportDays> days = ReportDaysOf(request.since, request.until);
    if (!days)
        return Failure{days.error()};
    const std::optional<std::int64_t> since = days->sinceMs;
    const std::optional<std::int64_t> until = days->untilMs;
    // Declared before the query that uses its connection, so it is closed after the query is gone.
    RecordDatabase record;
    if (!record.Open(request.recordPath, RecordDatabase::Mode::Read))
        return Failure{"Nelze otevrit zaznam vyroby: " + record.Error()};
    ProductionQuery query(record.Db());
    // An empty list can mean no runs or a failed read. The query's error tells them apart and is
    // checked before the next read.
    std::vector<RunRow> runs = query.Runs(since, until);
    if (!query.Error().empty())
        return Failure{"Nelze cist zaznam vyroby: " + request.recordPath + ": " + query.Error()};
    // Scrap is read with the same bounds as the runs, so both halves of the totals cover the same
    // days.
    const Result<std::vector<OrderScrap>> scrap = query.Scrap(since, until);
    if (!scrap)
        return Failure{"Nelze cist zaznam vyroby: " + request.recordPath + ": " + scrap.error()};
    // The order is looked up before the runs are narrowed. A mistyped number is then a failure,
    // while a known order without runs in the range gives a report that says so.
    if (!request.order.empty()) {
        if (const Result<void> known = CheckOrderKnown(record.Db(), request.order); !known)
            return Failure{known.error()};
        RunChoice choice;
        choice.orderNumber = request.order;
        runs = ChooseRuns(runs, choice);
    }
    return request.csv ? ReportCsv(runs, *scrap, request.numberFormat)
                       : ReportText(runs, request, *scrap);
}

}  // namespace tarkelo
