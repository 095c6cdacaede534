#pragma once

#include <QSqlDatabase>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"
#include "record/production_record.h"
#include "settings/shift_plan.h"

namespace tarkelo {

// Overall equipment effectiveness per shift by the international definitions (ISO 22400-2):
//   availability = actual production time / planned busy time
//   performance  = ideal time per piece x produced quantity / actual production time
//   quality      = good quantity / produced quantity
//   OEE          = availability x performance x quality
// Planned busy time is the shift less its planned breaks. Actual production time is the runs'
// worked time within the shift: started..ended less paused, clipped to the shift (a run's pause is
// not kept by the minute, so a run that reaches beyond the shift has its pause taken off in
// proportion to the part inside). Pieces count in the shift they were made in, scrap in the shift
// it was booked in; unsure pieces count as produced and as good (the record does not mark them
// bad).

// One shift on one local day: its start and end by the local calendar (a shift over midnight ends
// on the next day; a clock change makes it an hour longer or shorter). Without a plan, the whole
// local day stands for a shift (number 0) and has no planned busy time.
struct PlannedShift {
    std::int64_t dayStartMs = 0;  // the local day it starts on
    int number = 0;
    std::int64_t startMs = 0;
    std::int64_t endMs = 0;
    std::optional<std::int64_t> plannedBusyMs;
    bool operator==(const PlannedShift&) const = default;
};

// The shifts of the local days from the one holding `firstDayMs` to the one holding `lastDayMs`,
// both included, in time order; without a plan (plan.Empty()) one per day.
std::vector<PlannedShift> PlannedShifts(const ShiftPlan& plan, std::int64_t firstDayMs,
                                        std::int64_t lastDayMs);

// A run as the figures need it.
struct OeeRun {
    std::int64_t startedMs = 0;
    std::int64_t endedMs = 0;  // for a run still going, its last piece (or its start)
    std::int64_t pausedMs = 0;
    std::vector<std::int64_t> pieceTimesMs;
    std::optional<double> idealPieceSeconds;  // none when neither its article nor its past tell
    bool idealEstimated = false;              // from the job's own past runs, not its article
};
struct ScrapAt {
    std::int64_t bookedMs = 0;
    std::int64_t pieces = 0;
};
struct OeeRecord {
    std::vector<OeeRun> runs;
    std::vector<ScrapAt> scrap;
};

struct ShiftFigures {
    PlannedShift shift;
    std::int64_t productionMs = 0;
    std::int64_t pieces = 0;
    std::int64_t good = 0;  // pieces less the scrap booked in the shift, never below 0
    // None where a figure cannot be had: no plan (availability), no production time
    // (performance), no ideal time of a run that made pieces (performance), no piece (quality).
    std::optional<double> availability;
    std::optional<double> performance;
    std::optional<double> quality;
    std::optional<double> oee;
    bool estimated = false;  // the performance rests on an estimated ideal time
};
ShiftFigures FiguresOf(const PlannedShift& shift, const OeeRecord& record);

// A run without an article's ideal time is judged by its job's best sustained rate: of the runs of
// the same job fingerprint that ended in the kEstimateDays days up to its end (itself included)
// and made at least kSustainedPieces pieces, the least worked time per piece.
inline constexpr int kEstimateDays = 30;
inline constexpr std::int64_t kSustainedPieces = 10;
std::optional<double> EstimatedPieceSeconds(const std::vector<RunRow>& runs, const RunRow& run);

// What the shifts of [fromMs, untilMs) need of the record: the runs that reach into it with their
// pieces and ideal times, and the scrap booked in it.
Result<OeeRecord> ReadOeeRecord(QSqlDatabase& db, std::int64_t fromMs, std::int64_t untilMs);

// The figures of the plan's shifts on the local days from `firstDayMs` to `lastDayMs`; without a
// plan only the days on which something was worked or made.
Result<std::vector<ShiftFigures>> ReadShiftFigures(QSqlDatabase& db, const ShiftPlan& plan,
                                                   std::int64_t firstDayMs, std::int64_t lastDayMs);

}  // namespace tarkelo
