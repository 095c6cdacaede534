#pragma once

#include <QSqlDatabase>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"
#include "record/production_record.h"

namespace tarkelo {

// What the production window and the report show of the record: the runs of a choice, their
// totals per day and per job, and the pieces per hour of the last shift.

// Sums over a set of runs. A batch continued after a crash is one run here: counted, with its
// plan, on the row that began it; the pieces, pauses and losses of all its rows summed.
struct RunTotals {
    std::int64_t runs = 0;  // batches begun
    std::int64_t piecesMade = 0;
    std::int64_t piecesPlanned = 0;  // of the batches whose plan is known
    std::int64_t pausedMs = 0;
    std::int64_t linkLosses = 0;
    std::int64_t lostCommandWarnings = 0;
    std::int64_t piecesUnsure = 0;  // of those made
    bool operator==(const RunTotals&) const = default;
};
struct DayTotal {
    std::int64_t dayStartMs = 0;  // local midnight
    RunTotals totals;
    bool operator==(const DayTotal&) const = default;
};
struct JobTotal {
    std::string jobFile;  // empty for an unsaved job
    RunTotals totals;
    bool operator==(const JobTotal&) const = default;
};
struct HourCount {
    std::int64_t hourStartMs = 0;  // the local clock hour
    std::int64_t pieces = 0;
    bool operator==(const HourCount&) const = default;
};

// A run belongs to the day and the week in which it started.
struct RunChoice {
    std::optional<std::int64_t> sinceMs;  // started at or after
    std::optional<std::int64_t> untilMs;  // started before
    std::optional<std::string> jobFile;
    std::optional<std::string> orderNumber = std::nullopt;  // only the runs made for that order
};

RunTotals TotalOf(const std::vector<RunRow>& runs);
// Newest day first, only the days with a run.
std::vector<DayTotal> TotalsPerDay(const std::vector<RunRow>& runs);
// By the job file's name.
std::vector<JobTotal> TotalsPerJob(const std::vector<RunRow>& runs);
// The runs of `runs` (newest first) that `choice` takes, in the same order.
std::vector<RunRow> ChooseRuns(const std::vector<RunRow>& runs, const RunChoice& choice);
// The job files named in `runs`, sorted, each once.
std::vector<std::string> JobFilesOf(const std::vector<RunRow>& runs);

// The time a run worked: from its start to its end less the time it stood paused or held. None
// yet for a run still going: its end is not known.
std::int64_t WorkedMs(const RunRow& run);

// A booking of scrap as the totals per order count it: the order, its pieces and when.
struct OrderScrap {
    std::string order;
    std::int64_t pieces = 0;
    std::int64_t bookedMs = 0;
    bool operator==(const OrderScrap&) const = default;
};
// Sums over the runs made for one order or one article. A continued batch is one run, as in
// RunTotals; good is what the runs made less the scrap booked on the order, so the two add up to
// the order's own good pieces over its whole life.
struct OrderTotals {
    std::int64_t runs = 0;
    std::int64_t good = 0;
    std::int64_t scrap = 0;
    std::int64_t workedMs = 0;
    bool operator==(const OrderTotals&) const = default;
};
struct OrderTotal {
    std::string order;
    std::string article;  // the article its runs were made of
    OrderTotals totals;
    bool operator==(const OrderTotal&) const = default;
};
struct ArticleTotal {
    std::string article;
    OrderTotals totals;
    bool operator==(const ArticleTotal&) const = default;
};
// Whether any of `runs` was made for an order: only then do the report and the window show the
// totals per order and per article.
bool AnyOrderRun(const std::vector<RunRow>& runs);
// By the order's number, of the runs made for an order (a job loaded by hand is left out). Of
// `scrap` (the bookings in the days asked for) only those of an order with a run in `runs` count.
std::vector<OrderTotal> TotalsPerOrder(const std::vector<RunRow>& runs,
                                       const std::vector<OrderScrap>& scrap);
// By the article's number: the sums of its orders.
std::vector<ArticleTotal> TotalsPerArticle(const std::vector<OrderTotal>& orders);
// The bookings of `scrap` made in the days `choice` takes (its job or order is the runs' matter).
std::vector<OrderScrap> ChooseScrap(const std::vector<OrderScrap>& scrap, const RunChoice& choice);
// The order numbers named in `runs`, sorted, each once (none for the runs of no order).
std::vector<std::string> OrdersOf(const std::vector<RunRow>& runs);

// A break of this long between two pieces ends a shift, and a shift is never longer than
// kLongestShiftMs: the last shift is the pieces after the last such break within the 12 hours up
// to the newest piece.
inline constexpr std::int64_t kShiftBreakMs = 2 * 3600 * 1000;
inline constexpr std::int64_t kLongestShiftMs = 12 * 3600 * 1000;
// The pieces of one shift, given their times in ascending order, counted per local clock hour from
// the hour of its first piece to the hour of its last (hours without a piece count 0).
std::vector<HourCount> PiecesPerHour(const std::vector<std::int64_t>& pieceTimesMs);
// The last shift's times out of piece times in ascending order.
std::vector<std::int64_t> LastShift(const std::vector<std::int64_t>& pieceTimesMs);

// The record read for the window and the report, on an open connection.
class ProductionQuery {
  public:
    explicit ProductionQuery(QSqlDatabase& db) : db_(db) {}
    // The runs that started in [sinceMs, untilMs), newest first, with their unsure pieces counted;
    // an empty list with Error() set when the record cannot be read.
    std::vector<RunRow> Runs(std::optional<std::int64_t> sinceMs = std::nullopt,
                             std::optional<std::int64_t> untilMs = std::nullopt);
    // The times of the pieces of the last shift, ascending (read through the pieces' time index:
    // at most 12 hours of pieces, whatever the size of the record).
    std::vector<std::int64_t> LastShiftPieceTimes();
    // The bookings of scrap made in [sinceMs, untilMs), oldest first; none in a record older than
    // the orders.
    Result<std::vector<OrderScrap>> Scrap(std::optional<std::int64_t> sinceMs = std::nullopt,
                                          std::optional<std::int64_t> untilMs = std::nullopt);
    const std::string& Error() const { return error_; }

  private:
    // Sets the runs' piecesUnsure; false with Error() set when the pieces cannot be read.
    bool CountUnsurePieces(std::vector<RunRow>& runs, std::optional<std::int64_t> sinceMs,
                           std::optional<std::int64_t> untilMs);
    QSqlDatabase& db_;
    std::string error_;
};

}  // namespace tarkelo
