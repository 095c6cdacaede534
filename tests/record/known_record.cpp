/*
 * Fills a production record with two fixed sets of runs, articles and orders whose totals can be
 * worked out by hand from the tables below. One path writes its runs first, then articles and
 * orders that none of those runs names; the other enters articles and orders first, then the runs
 * made for them, then scrap and order states. In both a run is begun, given its pieces one by one
 * and closed by an update, except a run still going, which stays as it was begun. The first
 * failure ends the writing and its text reaches the caller through `error`.
 */
#include "known_record.h"

#include <optional>
#include <tuple>
#include <vector>

#include "record/articles.h"
#include "record/orders.h"
#include "record/record_store.h"

namespace tarkelo::testing {

namespace {

constexpr std::int64_t kMinute = 60 * 1000;
constexpr std::int64_t kHour = 60 * kMinute;
// 2026-03-06 00:00 UTC, a Friday.
constexpr std::int64_t kMarch6 = 1772755200000;
// 86 400 000 ms, so kMarch6 + 3 * kDay is 1773014400000, Monday 2026-03-09 00:00 UTC.
constexpr std::int64_t kDay = 24 * kHour;

struct KnownRun {
    std::int64_t startedMs;
    // Unset for the run still going, whose closing update is skipped, so it is not read there.
    std::optional<std::int64_t> endedMs;
    RunEnding ending;
    const char* jobFile;
    // Unset for the run without a job file: its row then has no planned count, which is not the
    // same as 0.
    std::optional<std::int64_t> planned;
    std::int64_t pausedMs;
    int linkLosses;
    int warnings;
    std::vector<std::int64_t> pieces;  // times in minutes after the start
};

// Oldest first, and written in that order. Expected totals follow from these rows, so a changed
// time or piece moves them: Monday, for one, has runs of 10 and 6 pieces, 16 together.
std::vector<KnownRun> KnownRuns() {
    const std::int64_t mon = kMarch6 + 3 * kDay;
    const std::int64_t tue = kMarch6 + 4 * kDay;
    const std::int64_t wed = kMarch6 + 5 * kDay;
    // The newest piece is Thursday's at 15:15, 165 minutes after 12:30. Twelve hours back from it
    // is 03:15, so the pieces of 05:01 to 05:12 are recent enough and only the break before 12:30
    // keeps them out of the last shift.
    const std::int64_t thu = kMarch6 + 6 * kDay;
    return {
        // Last week: left out of "this week".
        {kMarch6 + 14 * kHour,
         kMarch6 + 14 * kHour + 30 * kMinute,
         RunEnding::Finished,
         "/dilna/kabel_A.txt",
         5,
         0,
         0,
         0,
         {5, 10, 15, 20, 25}},
        {mon + 6 * kHour,
         mon + 7 * kHour + 30 * kMinute,
         RunEnding::Finished,
         "/dilna/kabel_A.txt",
         10,
         90'000,
         0,
         0,
         {5, 10, 20, 30, 40, 50, 60, 70, 80, 85}},
        {mon + 8 * kHour,
         mon + 8 * kHour + 45 * kMinute,
         RunEnding::Stopped,
         "/dilna/kabel_B.txt",
         8,
         150'000,
         1,
         2,
         {5, 10, 15, 20, 25, 30}},
        {tue + 6 * kHour + 10 * kMinute,
         tue + 7 * kHour + 20 * kMinute,
         RunEnding::LinkLost,
         "/dilna/kabel_A.txt",
         8,
         0,
         2,
         1,
         {10, 20, 30, 40}},
        {wed + 22 * kHour,
         wed + 22 * kHour + 25 * kMinute,
         RunEnding::Interrupted,
         "/dilna/kabel_B.txt",
         5,
         0,
         0,
         0,
         {5, 15, 25}},
        // Within 12 hours of the newest piece, but before a break of seven hours: not the last
        // shift's.
        {thu + 5 * kHour,
         thu + 5 * kHour + 20 * kMinute,
         RunEnding::Closed,
         "",
         std::nullopt,
         33'000,
         0,
         0,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        // Still going: 12:35, 12:50 | 13:05, 13:20, 13:40 | none at 14 | 15:10, 15:15.
        {thu + 12 * kHour + 30 * kMinute,
         std::nullopt,
         RunEnding::Going,
         "/dilna/kabel;C \"novy\".txt",
         20,
         0,
         0,
         0,
         {5, 20, 35, 50, 70, 160, 165}},
    };
}

// The known articles and orders, entered through the record's own steps.
Result<void> WriteKnownOrders(QSqlDatabase& db) {
    Article cable;
    cable.number = "K-100";
    cable.name = "Kabel 100 mm";
    cable.jobText = "A=a*\r\nLOOP 1\r\nC=c*\r\nENDL\r\n";
    cable.parameters = {{"a", "12"}, {"delka", "100"}, {"K1", "1,33"}};
    cable.idealPieceSeconds = 12.5;
    // A copy, so K-200 has the same job text; what must differ is overwritten or cleared below.
    Article old = cable;
    old.number = "K-200";
    old.name = "Kabel 200 mm; stary";
    old.parameters = {{"delka", "200"}};
    // Without this the copy would keep 12.5 s, and no article here would lack an ideal time.
    old.idealPieceSeconds.reset();
    old.firstPieceCheck = false;
    for (const Article& article : {cable, old}) {
        if (Result<void> added = AddArticle(db, article); !added)
            return added;
    }
    struct KnownOrder {
        const char* number;
        const char* article;
        std::int64_t quantity;
        const char* due;
        const char* note;
        int good;
        int scrap;
        // Unset leaves the order in the state AddOrder gave it.
        std::optional<OrderState> state;
    };
    const KnownOrder orders[] = {
        {"Z-01", "K-100", 20, "2026-03-20", "", 7, 2, OrderState::Running},
        {"Z-02", "K-200", 5, "2026-03-15", "", 5, 0, OrderState::Done},
        {"Z-03", "K-100", 100, "", "dlouha; \"poznamka\"", 0, 0, std::nullopt},
        {"Z-04", "K-100", 8, "2026-03-15", "", 0, 0, OrderState::Cancelled},
    };
    // Each order goes through its life in sequence: entered, good pieces counted, scrap booked,
    // state set. The state comes last so that it is the one asked for here, whatever the steps
    // before it did.
    for (const KnownOrder& known : orders) {
        Order order;
        order.number = known.number;
        order.article = known.article;
        order.quantity = known.quantity;
        order.due = known.due;
        order.note = known.note;
        if (Result<void> added = AddOrder(db, order); !added)
            return added;
        // Good pieces have no field to fill in here; the count grows by one for each call, each in
        // its own transaction. Z-01 takes seven.
        for (int n = 0; n < known.good; ++n) {
            if (Result<void> counted =
                    InTransaction(db, [&] { return CountGoodPiece(db, known.number); });
                !counted)
                return counted;
        }
        if (known.scrap > 0) {
            // Booked at 2026-03-13 00:00 UTC, the day after the last of the runs.
            if (Result<void> booked = BookScrap(db, known.number, known.scrap, kMarch6 + 7 * kDay,
                                                "odizolovano kratce");
                !booked)
                return booked;
        }
        if (known.state) {
            if (Result<void> set = SetOrderState(db, known.number, *known.state); !set)
                return set;
        }
    }
    // Retired only now, because Z-02 is an order of K-200 and is entered while the article is
    // still offered.
    return RetireArticle(db, "K-200");
}

// One row of the run table together with its pieces; the times are laid out as in KnownRun, but
// link losses and warnings are not part of this record.
struct KnownOrderRun {
    std::int64_t startedMs;
    std::optional<std::int64_t> endedMs;
    RunEnding ending;
    const char* order;  // empty for a job loaded by hand
    const char* article;
    const char* jobFile;  // an order's job is in no file
    // What was left to make when the run started: Z-01 wants 20, the first run makes 6, so the
    // next plans 14, and after 4 more the last plans 10.
    std::int64_t planned;
    std::int64_t pausedMs;
    bool continues;                    // goes on with the interrupted run written just before it
    std::vector<std::int64_t> pieces;  // times in minutes after the start
};

// The runs of the order record, in the order they were written.
std::vector<KnownOrderRun> KnownOrderRuns() {
    // Z-01 makes 6 + 4 + 10 = 20 pieces, 18 good after 2 scrap, in 28,0 + 15,0 + 29,5 = 72,5 min.
    // Z-02 makes 5, 4 good after 1 scrap. These are the totals the header promises, so the two
    // must be changed together.
    const std::int64_t mon = kMarch6 + 3 * kDay;
    const std::int64_t tue = kMarch6 + 4 * kDay;
    return {
        // Worked 30 min less 2 paused: 28,0.
        {mon + 6 * kHour,
         mon + 6 * kHour + 30 * kMinute,
         RunEnding::Stopped,
         "Z-01",
         "K-100",
         "",
         20,
         2 * kMinute,
         false,
         {4, 8, 12, 16, 20, 24}},
        {mon + 8 * kHour,
         mon + 8 * kHour + 20 * kMinute,
         RunEnding::Finished,
         "Z-02",
         "K-200",
         "",
         5,
         0,
         false,
         {4, 8, 12, 16, 20}},
        // No order: in no order's totals.
        {mon + 10 * kHour,
         mon + 10 * kHour + 15 * kMinute,
         RunEnding::Finished,
         "",
         "",
         "/dilna/kabel_A.txt",
         3,
         0,
         false,
         {5, 10, 15}},
        // One batch of two rows, counted once: worked 15,0 and 29,5.
        {tue + 6 * kHour,
         tue + 6 * kHour + 15 * kMinute,
         RunEnding::Interrupted,
         "Z-01",
         "K-100",
         "",
         14,
         0,
         false,
         {3, 6, 9, 12}},
        {tue + 7 * kHour,
         tue + 7 * kHour + 30 * kMinute,
         RunEnding::Finished,
         "Z-01",
         "K-100",
         "",
         10,
         30'000,
         true,
         {3, 6, 9, 12, 15, 18, 21, 24, 27, 30}},
        // Still going: no time worked yet.
        {tue + 9 * kHour,
         std::nullopt,
         RunEnding::Going,
         "Z-03",
         "K-100",
         "",
         10,
         0,
         false,
         {5, 10}},
    };
}

// Needs the articles and orders in the store already, as the runs and their pieces carry order
// numbers.
Result<void> WriteOrderRuns(RecordStore& store) {
    for (const KnownOrderRun& known : KnownOrderRuns()) {
        RunRow row;
        row.startedMs = known.startedMs;
        row.jobFile = known.jobFile;
        row.jobHash = "00112233445566ff";
        row.parameters = {{"Cyklu", std::to_string(known.planned)}};
        row.intervalMs = 20;
        row.piecesPlanned = known.planned;
        row.orderNumber = known.order;
        row.article = known.article;
        const std::optional<std::int64_t> id = store.BeginRun(row);
        if (!id)
            return Failure{store.Error()};
        // The update at the end of the loop is given this same row, so it must carry the number of
        // the run just begun.
        row.id = *id;
        if (known.continues) {
            // Only the new run's number is passed, so the store has to find the interrupted one
            // itself; that is why the table keeps the two next to each other. Finding none is as
            // much a failure as an error, or one batch would silently be counted as two.
            if (Result<std::optional<std::int64_t>> linked = store.LinkContinuation(*id);
                !linked || !*linked)
                return Failure{"the continued run links to none"};
        }
        // Pieces are numbered from 1 within their run, and each carries the run's order, which is
        // empty for the job loaded by hand.
        for (std::size_t n = 0; n < known.pieces.size(); ++n) {
            if (!store.AddPiece(*id, std::int64_t(n + 1),
                                known.startedMs + known.pieces[n] * kMinute,
                                PieceMarks{false, known.order}))
                return Failure{store.Error()};
        }
        // Leaves the row without an end, an ending or a piece count; only its pieces show how far
        // it got.
        if (known.ending == RunEnding::Going)
            continue;
        row.endedMs = known.endedMs;
        row.ending = known.ending;
        // Taken from the list itself, so the run's count cannot disagree with the piece rows.
        row.piecesMade = std::int64_t(known.pieces.size());
        row.pausedMs = known.pausedMs;
        if (!store.UpdateRun(row))
            return Failure{store.Error()};
    }
    return {};
}

}  // namespace

bool WriteKnownOrderRecord(const std::string& path, std::string& error) {
    RecordStore store;
    if (!store.Open(path)) {
        error = store.Error();
        return false;
    }
    QSqlDatabase& db = store.Db();
    Article cable;
    cable.number = "K-100";
    cable.name = "Kabel 100 mm";
    cable.jobText = "A=a*\r\nLOOP 1\r\nC=c*\r\nENDL\r\n";
    Article longer = cable;
    longer.number = "K-200";
    longer.name = "Kabel 200 mm";
    // `written` holds the outcome of the steps so far. Each later step runs only while it is good,
    // so the first error is kept and is the one reported at the end.
    Result<void> written = AddArticle(db, cable);
    if (written)
        written = AddArticle(db, longer);
    const std::tuple<const char*, const char*, std::int64_t> orders[] = {
        {"Z-01", "K-100", 20}, {"Z-02", "K-200", 5}, {"Z-03", "K-100", 10}};
    for (const auto& [number, article, quantity] : orders) {
        Order order;
        order.number = number;
        order.article = article;
        order.quantity = quantity;
        if (written)
            written = AddOrder(db, order);
    }
    if (written)
        written = WriteOrderRuns(store);
    const std::int64_t mon = kMarch6 + 3 * kDay;
    if (written)
        written = BookScrap(db, "Z-02", 1, mon + 9 * kHour, "odizolovani");
    // Tuesday 08:00, half an hour after Z-01's last run ended. Z-02's scrap above is of Monday
    // 09:00, so the bookings fall on different days.
    if (written)
        written = BookScrap(db, "Z-01", 2, mon + kDay + 8 * kHour, "delka");
    // The states are set outright and do not follow from the counts: Z-02 is done with 4 good
    // pieces of 5.
    for (const auto& [number, state] :
         {std::pair{"Z-01", OrderState::Interrupted}, std::pair{"Z-02", OrderState::Done},
          std::pair{"Z-03", OrderState::Running}}) {
        if (written)
            written = SetOrderState(db, number, state);
    }
    if (!written) {
        error = written.error();
        return false;
    }
    return true;
}

bool WriteKnownRecord(const std::string& path, std::string& error) {
    RecordStore store;
    if (!store.Open(path)) {
        error = store.Error();
        return false;
    }
    for (const KnownRun& known : KnownRuns()) {
        RunRow row;
        row.startedMs = known.startedMs;
        row.jobFile = known.jobFile;
        row.jobHash = "00112233445566ff";
        // The same for each run, and unlike in WriteOrderRuns "Cyklu" does not follow the planned
        // count.
        row.parameters = {{"Cyklu", "0"}, {"delka", "12,5"}, {"K1", "1,33"}};
        row.intervalMs = 20;
        row.piecesPlanned = known.planned;
        const std::optional<std::int64_t> id = store.BeginRun(row);
        if (!id) {
            error = store.Error();
            return false;
        }
        row.id = *id;
        for (std::size_t n = 0; n < known.pieces.size(); ++n) {
            // No marks are passed: these runs were made for no order.
            if (!store.AddPiece(*id, std::int64_t(n + 1),
                                known.startedMs + known.pieces[n] * kMinute)) {
                error = store.Error();
                return false;
            }
        }
        if (known.ending == RunEnding::Going)
            continue;
        row.endedMs = known.endedMs;
        row.ending = known.ending;
        row.piecesMade = std::int64_t(known.pieces.size());
        row.pausedMs = known.pausedMs;
        row.linkLosses = known.linkLosses;
        row.lostCommandWarnings = known.warnings;
        if (!store.UpdateRun(row)) {
            error = store.Error();
            return false;
        }
    }
    // The orders' good pieces are counted separately from the runs above, so the 7 of Z-01 appear
    // in no run.
    if (Result<void> orders = WriteKnownOrders(store.Db()); !orders) {
        error = orders.error();
        return false;
    }
    return true;
}

}  // namespace tarkelo::testing
