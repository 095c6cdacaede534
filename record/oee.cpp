/*
 * Computes OEE per shift in two halves: arithmetic on plain structs, and the database reads that
 * fill them. ReadShiftFigures is the way through: it lays out the shifts with PlannedShifts, loads
 * one OeeRecord covering them all with ReadOeeRecord, then passes each shift and that shared
 * record to FiguresOf. Times are epoch milliseconds and shifts are half-open, so a piece or
 * booking at the instant two shifts meet counts in the later one. A run's piece times must be
 * sorted before FiguresOf sees them; ReadOeeRecord does that.
 */
#include "record/oee.h"

#include <QDate>
#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QTime>
#include <QVariant>
#include <algorithm>
#include <map>
#include <utility>

#include "record/articles.h"
#include "record/production_query.h"
#include "record/record_store.h"

namespace tarkelo {

namespace {

constexpr std::int64_t kDayMs = 24 * 3600 * 1000;

// Days and clock times by the local calendar (the process's time zone), so that a shift across a
// clock change is as long as the clock on the wall says it was, never 24 hours added.
QDate LocalDate(std::int64_t ms) {
    return QDateTime::fromMSecsSinceEpoch(ms).date();
}

// The minute counts from local midnight and must lie in 0..1439 to make a valid QTime: 870 gives
// 14:30.
std::int64_t LocalMs(QDate day, int minute) {
    return QDateTime(day, QTime(minute / 60, minute % 60)).toMSecsSinceEpoch();
}

// Monday 0 .. Sunday 6, as the plan's weekdays go.
int WeekdayOf(QDate day) {
    return day.dayOfWeek() - 1;
}

std::pair<std::int64_t, std::int64_t> SpanOn(QDate day, const ClockSpan& span) {
    return {LocalMs(day, span.fromMinute),
            LocalMs(span.EndsNextDay() ? day.addDays(1) : day, span.toMinute)};
}

// The shift less the planned breaks within it; breaks that overlap are taken off once.
std::int64_t PlannedBusyMs(const ShiftPlan& plan, QDate day, std::int64_t startMs,
                           std::int64_t endMs) {
    std::vector<std::pair<std::int64_t, std::int64_t>> breaks;
    // A break over midnight, or a shift that is, can meet a break of the day before or after.
    for (const QDate breakDay : {day.addDays(-1), day, day.addDays(1)}) {
        for (const PlanEntry& entry : plan.breaks) {
            const std::optional<ClockSpan>& span = entry.days[WeekdayOf(breakDay)];
            if (!span)
                continue;
            const auto [from, to] = SpanOn(breakDay, *span);
            const std::int64_t clippedFrom = std::max(from, startMs);
            const std::int64_t clippedTo = std::min(to, endMs);
            if (clippedTo > clippedFrom)
                breaks.emplace_back(clippedFrom, clippedTo);
        }
    }
    // The sweep below needs the breaks by start, as it remembers only the furthest end reached. In
    // a shift from 06:00 to 14:00, breaks 10:00-10:30 and 10:15-10:45 take 30 and then 15 minutes
    // off, leaving 435 of 480.
    std::sort(breaks.begin(), breaks.end());
    std::int64_t busy = endMs - startMs;
    std::int64_t reached = startMs;
    for (const auto& [from, to] : breaks) {
        const std::int64_t newFrom = std::max(from, reached);
        if (to > newFrom)
            busy -= to - newFrom;
        // A short break inside a longer one must not pull the mark back, or the next overlap would
        // be taken off twice.
        reached = std::max(reached, to);
    }
    return busy;
}

// A run without an end is taken to reach its last piece, so pieceTimes must already be in
// ascending order. A piece time before the start cannot give an end before the start.
std::int64_t EndOf(const RunRow& run, const std::vector<std::int64_t>& pieceTimes) {
    if (run.endedMs)
        return *run.endedMs;
    return pieceTimes.empty() ? run.startedMs : std::max(run.startedMs, pieceTimes.back());
}

Failure<std::string> ReadFailure(const QSqlQuery& query) {
    return Failure{query.lastError().text().toStdString()};
}

}  // namespace

std::vector<PlannedShift> PlannedShifts(const ShiftPlan& plan, std::int64_t firstDayMs,
                                        std::int64_t lastDayMs) {
    std::vector<PlannedShift> shifts;
    const QDate last = LocalDate(lastDayMs);
    for (QDate day = LocalDate(firstDayMs); day <= last; day = day.addDays(1)) {
        const std::int64_t dayStart = LocalMs(day, 0);
        // With no planned busy time, FiguresOf leaves availability and OEE empty. The end is the
        // next local midnight, so the day may last 23 or 25 hours.
        if (plan.Empty()) {
            shifts.push_back({dayStart, 0, dayStart, LocalMs(day.addDays(1), 0), std::nullopt});
            continue;
        }
        // A shift belongs to the weekday it starts on; one that began the evening before the first
        // day is not listed.
        for (const PlanEntry& entry : plan.shifts) {
            const std::optional<ClockSpan>& span = entry.days[WeekdayOf(day)];
            if (!span)
                continue;
            const auto [start, end] = SpanOn(day, *span);
            shifts.push_back(
                {dayStart, entry.number, start, end, PlannedBusyMs(plan, day, start, end)});
        }
    }
    std::stable_sort(
        shifts.begin(), shifts.end(), [](const PlannedShift& a, const PlannedShift& b) {
            return a.startMs != b.startMs ? a.startMs < b.startMs : a.number < b.number;
        });
    return shifts;
}

ShiftFigures FiguresOf(const PlannedShift& shift, const OeeRecord& record) {
    ShiftFigures figures;
    figures.shift = shift;
    double idealSeconds = 0;
    bool idealKnown = true;
    for (const OeeRun& run : record.runs) {
        const std::int64_t from = std::max(run.startedMs, shift.startMs);
        const std::int64_t to = std::min(run.endedMs, shift.endMs);
        if (to > from) {
            const std::int64_t overlap = to - from;
            const std::int64_t length = run.endedMs - run.startedMs;
            // Multiplying first keeps the integer division exact to the millisecond. A 10-hour run
            // paused 60 minutes with 6 hours in the shift loses 36 minutes and counts 324. The
            // length cannot be 0 here, since it is at least the overlap.
            const std::int64_t pause = run.pausedMs * overlap / length;
            figures.productionMs += std::max<std::int64_t>(0, overlap - pause);
        }
        // Both searches rely on sorted piece times; a piece made exactly at endMs is left to the
        // next shift.
        const auto first =
            std::lower_bound(run.pieceTimesMs.begin(), run.pieceTimesMs.end(), shift.startMs);
        const auto end = std::lower_bound(first, run.pieceTimesMs.end(), shift.endMs);
        const std::int64_t made = end - first;
        // A run with no piece in the shift still adds its production time above, but a missing
        // ideal time of its own must not cost the shift its performance.
        if (made == 0)
            continue;
        figures.pieces += made;
        // Pieces are weighted by their own run's ideal time: 100 at 30 s and 50 at 60 s give 6000
        // s, which over 7500 s of production is a performance of 0.8. One run without an ideal
        // time leaves the sum incomplete and the figure empty.
        if (run.idealPieceSeconds)
            idealSeconds += *run.idealPieceSeconds * double(made);
        else
            idealKnown = false;
        figures.estimated = figures.estimated || run.idealEstimated;
    }
    std::int64_t scrap = 0;
    for (const ScrapAt& booking : record.scrap) {
        if (booking.bookedMs >= shift.startMs && booking.bookedMs < shift.endMs)
            scrap += booking.pieces;
    }
    // Scrap counts when booked, so it may concern pieces of an earlier shift and exceed what this
    // one made.
    figures.good = std::max<std::int64_t>(0, figures.pieces - scrap);
    if (shift.plannedBusyMs && *shift.plannedBusyMs > 0)
        figures.availability = double(figures.productionMs) / double(*shift.plannedBusyMs);
    if (figures.productionMs > 0 && idealKnown)
        figures.performance = idealSeconds * 1000.0 / double(figures.productionMs);
    if (figures.pieces > 0)
        figures.quality = double(figures.good) / double(figures.pieces);
    // These test whether a figure exists, not whether it is 0: a shift with production time but no
    // piece has performance 0, yet no quality and so no OEE.
    if (figures.availability && figures.performance && figures.quality)
        figures.oee = *figures.availability * *figures.performance * *figures.quality;
    // An estimated run may share the shift with one whose ideal time is unknown; with no
    // performance there is nothing to mark.
    if (!figures.performance)
        figures.estimated = false;
    return figures;
}

std::optional<double> EstimatedPieceSeconds(const std::vector<RunRow>& runs, const RunRow& run) {
    if (run.jobHash.empty())
        return std::nullopt;
    const std::int64_t reference = run.endedMs.value_or(run.startedMs);
    std::optional<double> best;
    for (const RunRow& past : runs) {
        if (past.jobHash != run.jobHash || !past.endedMs || past.piecesMade < kSustainedPieces)
            continue;
        if (*past.endedMs > reference || *past.endedMs < reference - kEstimateDays * kDayMs)
            continue;
        const std::int64_t worked = *past.endedMs - past.startedMs - past.pausedMs;
        // A duration of 0 or less would otherwise win as the best rate.
        if (worked <= 0)
            continue;
        // 70 minutes with 10 paused and 100 pieces is 3600 s / 100 = 36 s per piece.
        const double seconds = double(worked) / 1000.0 / double(past.piecesMade);
        if (!best || seconds < *best)
            best = seconds;
    }
    return best;
}

Result<OeeRecord> ReadOeeRecord(QSqlDatabase& db, std::int64_t fromMs, std::int64_t untilMs) {
    // The runs back to the estimate's reach, so that a run early in the range finds its past.
    ProductionQuery query(db);
    const std::vector<RunRow> runs =
        query.Runs(fromMs - (kEstimateDays + 1) * kDayMs, std::optional<std::int64_t>(untilMs));
    if (!query.Error().empty())
        return Failure{query.Error()};
    OeeRecord record;
    std::map<std::int64_t, std::string> articleOfRun;
    std::map<std::string, std::optional<double>> idealOfArticle;
    // A file of an older version, read as it is, has no articles and no scrap.
    if (HasArticleTables(db)) {
        // Retired articles are asked for too, since past runs may still belong to them.
        Result<std::vector<Article>> articles = ReadArticles(db, true);
        if (!articles)
            return Failure{articles.error()};
        for (const Article& article : *articles)
            idealOfArticle[article.number] = article.idealPieceSeconds;
        QSqlQuery made(db);
        made.setForwardOnly(true);
        made.prepare(
            QStringLiteral("SELECT id, article FROM runs WHERE article IS NOT NULL"
                           " AND started_ms >= ? AND started_ms < ?"));
        made.addBindValue(static_cast<qlonglong>(fromMs - (kEstimateDays + 1) * kDayMs));
        made.addBindValue(static_cast<qlonglong>(untilMs));
        if (!made.exec())
            return ReadFailure(made);
        while (made.next())
            articleOfRun[made.value(0).toLongLong()] = made.value(1).toString().toStdString();
        QSqlQuery scrap(db);
        scrap.setForwardOnly(true);
        scrap.prepare(QStringLiteral(
            "SELECT booked_ms, pieces FROM scrap_bookings WHERE booked_ms >= ? AND booked_ms < ?"));
        scrap.addBindValue(static_cast<qlonglong>(fromMs));
        scrap.addBindValue(static_cast<qlonglong>(untilMs));
        if (!scrap.exec())
            return ReadFailure(scrap);
        while (scrap.next())
            record.scrap.push_back({scrap.value(0).toLongLong(), scrap.value(1).toLongLong()});
    }
    for (const RunRow& run : runs) {
        // Runs fetched only for estimating are dropped here, before their piece times are read.
        // One that ends exactly at fromMs stays, as a piece at that instant counts.
        if (run.endedMs && *run.endedMs < fromMs)
            continue;
        OeeRun oee;
        oee.pieceTimesMs = ReadPieceTimes(db, run.id);
        // EndOf and FiguresOf both depend on this order.
        std::sort(oee.pieceTimesMs.begin(), oee.pieceTimesMs.end());
        oee.startedMs = run.startedMs;
        oee.endedMs = EndOf(run, oee.pieceTimesMs);
        // Only now is the end of a run still going known.
        if (oee.endedMs < fromMs)
            continue;
        oee.pausedMs = run.pausedMs;
        if (const auto article = articleOfRun.find(run.id); article != articleOfRun.end()) {
            if (const auto ideal = idealOfArticle.find(article->second);
                ideal != idealOfArticle.end())
                oee.idealPieceSeconds = ideal->second;
        }
        // The estimate gets the whole list, including runs skipped above as too early. A run whose
        // article has no ideal time comes here as well.
        if (!oee.idealPieceSeconds) {
            oee.idealPieceSeconds = EstimatedPieceSeconds(runs, run);
            oee.idealEstimated = oee.idealPieceSeconds.has_value();
        }
        record.runs.push_back(std::move(oee));
    }
    return record;
}

Result<std::vector<ShiftFigures>> ReadShiftFigures(QSqlDatabase& db, const ShiftPlan& plan,
                                                   std::int64_t firstDayMs,
                                                   std::int64_t lastDayMs) {
    const std::vector<PlannedShift> shifts = PlannedShifts(plan, firstDayMs, lastDayMs);
    std::vector<ShiftFigures> figures;
    if (shifts.empty())
        return figures;
    std::int64_t from = shifts.front().startMs;
    std::int64_t until = shifts.front().endMs;
    // Shifts are ordered by start, so the last one need not end last; the latest end has to be
    // searched for.
    for (const PlannedShift& shift : shifts) {
        from = std::min(from, shift.startMs);
        until = std::max(until, shift.endMs);
    }
    Result<OeeRecord> record = ReadOeeRecord(db, from, until);
    if (!record)
        return Failure{record.error()};
    for (const PlannedShift& shift : shifts) {
        ShiftFigures shiftFigures = FiguresOf(shift, *record);
        // Without a plan a day stands for a shift only when something was worked or made in it.
        if (plan.Empty() && shiftFigures.productionMs == 0 && shiftFigures.pieces == 0)
            continue;
        figures.push_back(std::move(shiftFigures));
    }
    return figures;
}

}  // namespace tarkelo
