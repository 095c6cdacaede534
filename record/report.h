#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"
#include "job/number_format.h"
#include "record/production_query.h"
#include "record/production_record.h"

namespace tarkelo {

// The texts of the production record as the window's table, the report and the CSV file show
// them: one place, so that the three always agree.

// A time of pause in minutes with one decimal, in the locale's decimal mark: "2,5".
std::string MinutesText(std::int64_t ms, char decimalMark);
// The job file's name, or "(neulozena)" for a job that was never saved.
std::string JobText(const std::string& jobFile);

// A run: start, end, job, how it ended, pieces made and planned, pause, link losses and
// "mozna nedosel" warnings.
const std::vector<std::string>& RunColumnNames();
std::vector<std::string> RunCells(const RunRow& run, char decimalMark);
// The sums after a first column that names the day or the job.
const std::vector<std::string>& TotalColumnNames();
std::vector<std::string> TotalCells(const RunTotals& totals, char decimalMark);

// The unsure pieces of `totals` beside its made ones: "Nejiste kusy (mozna nedosel): 2 z 40". The
// made pieces include them; the figure says how many of those may lack a cut or a strip.
std::string UnsureText(const RunTotals& totals);

// The runs made for an order, summed per order (its number and article first) and per article
// (its number first): good pieces, scrap, the time worked in minutes and the runs.
const std::vector<std::string>& OrderTotalColumnNames();
std::vector<std::string> OrderTotalCells(const OrderTotal& order, char decimalMark);
const std::vector<std::string>& ArticleTotalColumnNames();
std::vector<std::string> ArticleTotalCells(const ArticleTotal& article, char decimalMark);

// What `tarkelo --report` prints: the totals per day and per job and every run, newest first, of
// the runs given, then, when any of them was made for an order, their totals per order and per
// article (with the bookings of `scrap` in the days asked for); `since` and `until` are the dates
// asked for (empty when not).
struct ReportRequest {
    std::string recordPath;
    std::string since;  // YYYY-MM-DD, local; empty: from the first run
    std::string until;  // YYYY-MM-DD, local, that day included; empty: up to the last run
    std::string order;  // only the runs made for that order; empty: every run
    bool csv = false;   // the runs as CSV instead of the text
    NumberFormat numberFormat;
};
std::string ReportText(const std::vector<RunRow>& runs, const ReportRequest& request,
                       const std::vector<OrderScrap>& scrap = {});
std::string RunsCsv(const std::vector<RunRow>& runs, NumberFormat format);
// The runs as RunsCsv has them, then, when any was made for an order, the totals per order and
// per article as two more tables, each after an empty line.
std::string ReportCsv(const std::vector<RunRow>& runs, const std::vector<OrderScrap>& scrap,
                      NumberFormat format);

// Runs the report: the output, or a message for the operator for a bad date, an order the record
// does not have or a record that cannot be read. Needs a QCoreApplication (the SQL driver).
Result<std::string> RunReport(const ReportRequest& request);

}  // namespace tarkelo
