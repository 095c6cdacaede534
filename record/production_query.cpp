/*
 * Reads the production record over an open SQL connection and condenses it into choices, totals
 * and hourly counts. The free functions work only on the lists handed to them; the database is
 * touched by ProductionQuery's methods alone. Totals per article are summed from totals per order,
 * so TotalsPerOrder has to run first. Runs and LastShiftPieceTimes clear error_ when they start
 * and leave a failure's text there, while Scrap hands its failure back in its Result.
 */
#include "record/production_query.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <algorithm>
#include <cstdint>
#include <map>
#include <set>

#include "record/articles.h"
#include "record/production_days.h"
#include "record/record_store.h"

namespace tarkelo {

namespace {

void Add(RunTotals& totals, const RunRow& run) {
    // A continued run is the same batch as the run it continues: the batch and its plan are
    // counted on the row that began it, the pieces of every row summed.
    if (!run.continues) {
        // A batch of 100 interrupted after 40 and finished by a continuation planned at 60 gives 1
        // run, 100 planned and 100 made; adding the continuation's plan too would show 160. An
        // unknown plan adds 0.
        ++totals.runs;
        totals.piecesPlanned += run.piecesPlanned.value_or(0);
    }
    totals.piecesMade += run.piecesMade;
    totals.piecesUnsure += run.piecesUnsure;
    totals.pausedMs += run.pausedMs;
    totals.linkLosses += run.linkLosses;
    totals.lostCommandWarnings += run.lostCommandWarnings;
}

}  // namespace

RunTotals TotalOf(const std::vector<RunRow>& runs) {
    RunTotals totals;
    for (const RunRow& run : runs) Add(totals, run);
    return totals;
}

// The map's descending order puts the newest day first. A continuation started after midnight
// brings its pieces to the new day but not its batch, so a day can show pieces with 0 runs.
std::vector<DayTotal> TotalsPerDay(const std::vector<RunRow>& runs) {
    std::map<std::int64_t, RunTotals, std::greater<>> days;
    for (const RunRow& run : runs) Add(days[LocalDayStart(run.startedMs)], run);
    std::vector<DayTotal> totals;
    totals.reserve(days.size());
    for (const auto& [start, day] : days) totals.push_back({start, day});
    return totals;
}

std::vector<JobTotal> TotalsPerJob(const std::vector<RunRow>& runs) {
    std::map<std::string, RunTotals> jobs;
    for (const RunRow& run : runs) Add(jobs[run.jobFile], run);
    std::vector<JobTotal> totals;
    totals.reserve(jobs.size());
    for (const auto& [name, job] : jobs) totals.push_back({name, job});
    return totals;
}

// A limit left unset lets every run pass. An empty string is a real choice, though: an empty
// jobFile takes the runs of unsaved jobs, an empty orderNumber those made for no order.
std::vector<RunRow> ChooseRuns(const std::vector<RunRow>& runs, const RunChoice& choice) {
    std::vector<RunRow> chosen;
    for (const RunRow& run : runs) {
        if (choice.sinceMs && run.startedMs < *choice.sinceMs)
            continue;
        if (choice.untilMs && run.startedMs >= *choice.untilMs)
            continue;
        if (choice.jobFile && run.jobFile != *choice.jobFile)
            continue;
        if (choice.orderNumber && run.orderNumber != *choice.orderNumber)
            continue;
        chosen.push_back(run);
    }
    return chosen;
}

std::vector<std::string> JobFilesOf(const std::vector<RunRow>& runs) {
    std::set<std::string> names;
    for (const RunRow& run : runs) names.insert(run.jobFile);
    return {names.begin(), names.end()};
}

std::int64_t WorkedMs(const RunRow& run) {
    if (!run.endedMs)
        return 0;
    // A run from 1000 to 61000 with 15000 paused worked 45000 ms. The times are clock readings, so
    // a clock set back during the run could make the difference negative; it is held at 0.
    return std::max<std::int64_t>(0, *run.endedMs - run.startedMs - run.pausedMs);
}

bool AnyOrderRun(const std::vector<RunRow>& runs) {
    return std::any_of(runs.begin(), runs.end(),
                       [](const RunRow& run) { return !run.orderNumber.empty(); });
}

// Groups the runs by order first, then takes the scrap off the good pieces. A run still going adds
// its pieces but no worked time. The good count can fall below 0 when the bookings passed in
// outnumber the pieces made by the runs passed in.
std::vector<OrderTotal> TotalsPerOrder(const std::vector<RunRow>& runs,
                                       const std::vector<OrderScrap>& scrap) {
    std::map<std::string, OrderTotal> orders;
    for (const RunRow& run : runs) {
        if (run.orderNumber.empty())
            continue;
        OrderTotal& order = orders[run.orderNumber];
        order.order = run.orderNumber;
        // The first run that names an article settles it for the order; later runs do not change
        // it.
        if (order.article.empty())
            order.article = run.article;
        // A continuation is the batch its first row began, as in the run totals.
        if (!run.continues)
            ++order.totals.runs;
        order.totals.good += run.piecesMade;
        order.totals.workedMs += WorkedMs(run);
    }
    for (const OrderScrap& booking : scrap) {
        // Looked up with find, since operator[] would create an order with scrap but no run.
        const auto found = orders.find(booking.order);
        if (found == orders.end())
            continue;
        found->second.totals.scrap += booking.pieces;
        found->second.totals.good -= booking.pieces;
    }
    std::vector<OrderTotal> totals;
    totals.reserve(orders.size());
    for (auto& [number, order] : orders) totals.push_back(std::move(order));
    return totals;
}

std::vector<ArticleTotal> TotalsPerArticle(const std::vector<OrderTotal>& orders) {
    std::map<std::string, OrderTotals> articles;
    for (const OrderTotal& order : orders) {
        OrderTotals& article = articles[order.article];
        article.runs += order.totals.runs;
        article.good += order.totals.good;
        article.scrap += order.totals.scrap;
        article.workedMs += order.totals.workedMs;
    }
    std::vector<ArticleTotal> totals;
    totals.reserve(articles.size());
    for (const auto& [number, article] : articles) totals.push_back({number, article});
    return totals;
}

// Filters by the booking's own time, not by the start of the run that made the pieces. The
// choice's job and order are not looked at here; TotalsPerOrder drops the bookings of orders
// without a run.
std::vector<OrderScrap> ChooseScrap(const std::vector<OrderScrap>& scrap, const RunChoice& choice) {
    std::vector<OrderScrap> chosen;
    for (const OrderScrap& booking : scrap) {
        if (choice.sinceMs && booking.bookedMs < *choice.sinceMs)
            continue;
        if (choice.untilMs && booking.bookedMs >= *choice.untilMs)
            continue;
        chosen.push_back(booking);
    }
    return chosen;
}

std::vector<std::string> OrdersOf(const std::vector<RunRow>& runs) {
    std::set<std::string> numbers;
    for (const RunRow& run : runs) {
        if (!run.orderNumber.empty())
            numbers.insert(run.orderNumber);
    }
    return {numbers.begin(), numbers.end()};
}

// With pieces at 06:00, 07:00, 10:00 and 10:30, the 12 hours before 10:30 hold all four, but the 3
// hours between 07:00 and 10:00 are a break, so the shift is 10:00 and 10:30.
std::vector<std::int64_t> LastShift(const std::vector<std::int64_t>& pieceTimesMs) {
    if (pieceTimesMs.empty())
        return {};
    const std::int64_t newest = pieceTimesMs.back();
    auto first =
        std::lower_bound(pieceTimesMs.begin(), pieceTimesMs.end(), newest - kLongestShiftMs);
    // Walked from the newest piece back, so that the latest break decides. The newest piece lies
    // within the window itself, so first is never past the starting point and it - 1 stays inside
    // the list.
    for (auto it = pieceTimesMs.end() - 1; it != first; --it) {
        if (*it - *(it - 1) >= kShiftBreakMs) {
            first = it;
            break;
        }
    }
    return {first, pieceTimesMs.end()};
}

// Pieces at 06:10, 06:50 and 09:05 give 06:00 with 2, 07:00 and 08:00 with 0, and 09:00 with 1.
// The times must ascend, because only the last entry is ever compared or counted up.
std::vector<HourCount> PiecesPerHour(const std::vector<std::int64_t>& pieceTimesMs) {
    std::vector<HourCount> hours;
    for (const std::int64_t time : pieceTimesMs) {
        const std::int64_t hour = LocalHourStart(time);
        // The hours between two pieces are walked one by one, so that an hour without a piece is
        // shown as a gap and not left out.
        while (!hours.empty() && hours.back().hourStartMs < hour) {
            // Rounded to the local hour again after the step, so the entries stay on clock hours.
            // The piece's own hour is not added here but below, where its count begins.
            const std::int64_t next = LocalHourStart(hours.back().hourStartMs + 3600 * 1000);
            if (next >= hour)
                break;
            hours.push_back({next, 0});
        }
        if (hours.empty() || hours.back().hourStartMs != hour)
            hours.push_back({hour, 0});
        ++hours.back().pieces;
    }
    return hours;
}

std::vector<RunRow> ProductionQuery::Runs(std::optional<std::int64_t> sinceMs,
                                          std::optional<std::int64_t> untilMs) {
    error_.clear();
    // ReadRuns answers a failed read with no rows; this tells an empty record from an unreadable
    // one (a damaged file, a file without the tables).
    QSqlQuery probe(db_);
    if (!probe.exec(QStringLiteral("SELECT COUNT(*) FROM runs"))) {
        error_ = probe.lastError().text().toStdString();
        return {};
    }
    std::vector<RunRow> runs = ReadRuns(db_, sinceMs, untilMs);
    // Without the unsure counts the whole list is withheld, as the runs would otherwise show 0
    // unsure pieces, which is a claim and not a gap.
    if (!CountUnsurePieces(runs, sinceMs, untilMs))
        return {};
    return runs;
}

bool ProductionQuery::CountUnsurePieces(std::vector<RunRow>& runs,
                                        std::optional<std::int64_t> sinceMs,
                                        std::optional<std::int64_t> untilMs) {
    // A record older than the column (opened to read as it is) has no unsure piece.
    QSqlQuery columns(db_);
    // Column 1 of table_info is the column's name. Asking first keeps the query below from failing
    // on a file that lacks the column.
    if (!columns.exec(QStringLiteral("PRAGMA table_info(pieces)"))) {
        error_ = columns.lastError().text().toStdString();
        return false;
    }
    bool marked = false;
    while (columns.next()) marked = marked || columns.value(1).toString() == u"unsure";
    if (!marked || runs.empty())
        return true;
    // Through the runs' start index and the pieces' key: only the pieces of the runs asked for.
    QSqlQuery query(db_);
    query.setForwardOnly(true);
    query.prepare(
        QStringLiteral("SELECT pieces.run, count(*) FROM runs JOIN pieces ON pieces.run = runs.id"
                       " WHERE pieces.unsure != 0 AND runs.started_ms >= ? AND runs.started_ms < ?"
                       " GROUP BY pieces.run"));
    // The extreme values stand for a missing limit, so one statement serves with and without
    // limits.
    query.addBindValue(static_cast<qlonglong>(sinceMs.value_or(INT64_MIN)));
    query.addBindValue(static_cast<qlonglong>(untilMs.value_or(INT64_MAX)));
    if (!query.exec()) {
        error_ = query.lastError().text().toStdString();
        return false;
    }
    std::map<std::int64_t, std::int64_t> unsure;
    while (query.next()) unsure[query.value(0).toLongLong()] = query.value(1).toLongLong();
    // The query returns no row for a run without unsure pieces; such a run keeps the count it came
    // with.
    for (RunRow& run : runs) {
        if (const auto found = unsure.find(run.id); found != unsure.end())
            run.piecesUnsure = found->second;
    }
    return true;
}

std::vector<std::int64_t> ProductionQuery::LastShiftPieceTimes() {
    error_.clear();
    QSqlQuery query(db_);
    query.setForwardOnly(true);
    // Limits the read to the longest possible shift before LastShift looks for the break. With no
    // pieces MAX is NULL, the comparison holds for no row, and the result is empty without an
    // error.
    if (!query.exec(QStringLiteral("SELECT made_ms FROM pieces WHERE made_ms >= "
                                   "(SELECT MAX(made_ms) FROM pieces) - %1 ORDER BY made_ms")
                        .arg(kLongestShiftMs))) {
        error_ = query.lastError().text().toStdString();
        return {};
    }
    std::vector<std::int64_t> times;
    while (query.next()) times.push_back(query.value(0).toLongLong());
    return LastShift(times);
}

Result<std::vector<OrderScrap>> ProductionQuery::Scrap(std::optional<std::int64_t> sinceMs,
                                                       std::optional<std::int64_t> untilMs) {
    // A record older than the orders (read as it is) has no scrap.
    if (!HasArticleTables(db_))
        return std::vector<OrderScrap>{};
    QSqlQuery query(db_);
    query.setForwardOnly(true);
    // Bookings carry the order's id, so the join fetches the number by which runs name their
    // order. The booking's id settles the sequence of bookings made in the same millisecond.
    query.prepare(QStringLiteral(
        "SELECT orders.number, scrap_bookings.pieces, scrap_bookings.booked_ms FROM scrap_bookings"
        " JOIN orders ON orders.id = scrap_bookings.order_id"
        " WHERE scrap_bookings.booked_ms >= ? AND scrap_bookings.booked_ms < ?"
        " ORDER BY scrap_bookings.booked_ms, scrap_bookings.id"));
    query.addBindValue(static_cast<qlonglong>(sinceMs.value_or(INT64_MIN)));
    query.addBindValue(static_cast<qlonglong>(untilMs.value_or(INT64_MAX)));
    if (!query.exec())
        return QueryFailure(query);
    std::vector<OrderScrap> scrap;
    while (query.next()) {
        scrap.push_back({query.value(0).toString().toStdString(), query.value(1).toLongLong(),
                         query.value(2).toLongLong()});
    }
    return scrap;
}

}  // namespace tarkelo
