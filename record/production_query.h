#pragma once

#include <QSqlDatabase>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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
    const std::string& Error() const { return error_; }

  private:
    // Sets the runs' piecesUnsure; false with Error() set when the pieces cannot be read.
    bool CountUnsurePieces(std::vector<RunRow>& runs, std::optional<std::int64_t> sinceMs,
                           std::optional<std::int64_t> untilMs);
    QSqlDatabase& db_;
    std::string error_;
};

}  // namespace tarkelo
