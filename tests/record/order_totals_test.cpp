// The totals per order and per article: a continued batch counted once, pauses and a run still
// going not worked, scrap taken off the good pieces of its own order only, the scrap of the days
// asked for; and the order record read back from its file with each run's order and article.
#include <gtest/gtest.h>

#include <optional>
#include <tuple>
#include <vector>

#include "known_record.h"
#include "record/production_query.h"
#include "record/record_database.h"
#include "temp_dir.h"

namespace tarkelo {
namespace {

using namespace testing;

// Checks the arithmetic that turns runs and scrap bookings into totals, first on rows built in
// memory, then on a record read from a file. Runs and scrap go into TotalsPerOrder, and its result
// is what TotalsPerArticle sums, so a wrong order total shows in the article's total too. Times
// are in milliseconds and the expected ones are written as multiples of kOrderMinute. The tests
// share no state; the last one writes its own record and opens it for reading before it queries.
constexpr std::int64_t kOrderMinute = 60'000;

// The pause is added to the end, so a total that takes pausedMs off again must come back to
// workedMinutes. Run 2 with 20 minutes and a pause of 90'000 goes from 12'000'000 to 13'290'000;
// less the pause that is 1'200'000, or 20 minutes.
RunRow OrderRun(std::int64_t id, const char* order, const char* article, std::int64_t made,
                std::optional<std::int64_t> workedMinutes, std::int64_t pausedMs = 0,
                std::optional<std::int64_t> continues = std::nullopt) {
    RunRow run;
    run.id = id;
    run.startedMs = id * 100 * kOrderMinute;
    // Without worked minutes endedMs stays unset, which is what marks the run as still going.
    if (workedMinutes)
        run.endedMs = run.startedMs + *workedMinutes * kOrderMinute + pausedMs;
    run.orderNumber = order;
    run.article = article;
    run.piecesMade = made;
    run.pausedMs = pausedMs;
    run.continues = continues;
    return run;
}

TEST(OrderTotals, EachOrderSumsItsRunsAndItsScrapAndEachArticleItsOrders) {
    struct Case {
        const char* what;
        std::vector<RunRow> runs;
        std::vector<OrderScrap> scrap;
        std::vector<OrderTotal> orders;
        std::vector<ArticleTotal> articles;
    };
    // A total's braces hold runs, good pieces, scrap and worked time, in that order. With 10
    // pieces made and bookings of 2 and 1 for Z-01 the result is 7 good and 3 scrap; the 5 for
    // Z-09, which has no run here, do not create an order.
    const Case cases[] = {
        {"a job loaded by hand is no order's", {OrderRun(1, "", "", 5, 10)}, {}, {}, {}},
        {"a continued batch is one run, its rows' pieces and time summed, pauses not worked",
         {OrderRun(2, "Z-01", "K-100", 6, 20, 90'000, 1), OrderRun(1, "Z-01", "K-100", 4, 15)},
         {},
         {{"Z-01", "K-100", {1, 10, 0, 35 * kOrderMinute}}},
         {{"K-100", {1, 10, 0, 35 * kOrderMinute}}}},
        {"scrap is taken off its own order's good pieces; another order's is not counted",
         {OrderRun(1, "Z-01", "K-100", 10, 30)},
         {{"Z-01", 2, 0}, {"Z-09", 5, 0}, {"Z-01", 1, 0}},
         {{"Z-01", "K-100", {1, 7, 3, 30 * kOrderMinute}}},
         {{"K-100", {1, 7, 3, 30 * kOrderMinute}}}},
        {"a run still going has worked no time yet",
         {OrderRun(1, "Z-03", "K-100", 2, std::nullopt)},
         {},
         {{"Z-03", "K-100", {1, 2, 0, 0}}},
         {{"K-100", {1, 2, 0, 0}}}},
        {"an article sums its orders, each order by its number",
         {OrderRun(3, "Z-03", "K-100", 2, 5), OrderRun(2, "Z-02", "K-200", 5, 20),
          OrderRun(1, "Z-01", "K-100", 6, 28)},
         {{"Z-02", 1, 0}},
         {{"Z-01", "K-100", {1, 6, 0, 28 * kOrderMinute}},
          {"Z-02", "K-200", {1, 4, 1, 20 * kOrderMinute}},
          {"Z-03", "K-100", {1, 2, 0, 5 * kOrderMinute}}},
         {{"K-100", {2, 8, 0, 33 * kOrderMinute}}, {"K-200", {1, 4, 1, 20 * kOrderMinute}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<OrderTotal> orders = TotalsPerOrder(c.runs, c.scrap);
        EXPECT_EQ(orders, c.orders);
        EXPECT_EQ(TotalsPerArticle(orders), c.articles);
        // Has to agree with the totals: runs made by hand alone give no order total and false
        // here.
        EXPECT_EQ(AnyOrderRun(c.runs), !c.orders.empty());
    }
}

TEST(OrderTotals, TheScrapOfTheDaysAskedForIsBookedFromTheirStartToBeforeTheirEnd) {
    // The times sit on both sides of each bound: 999 is left out, 1000 and 1999 are kept, 2000 is
    // left out.
    const std::vector<OrderScrap> scrap{
        {"Z-01", 1, 999}, {"Z-01", 2, 1000}, {"Z-02", 3, 1999}, {"Z-02", 4, 2000}};
    RunChoice days;
    days.sinceMs = 1000;
    days.untilMs = 2000;
    EXPECT_EQ(ChooseScrap(scrap, days),
              (std::vector<OrderScrap>{{"Z-01", 2, 1000}, {"Z-02", 3, 1999}}));
    RunChoice oneOrder;  // the order is the runs' matter: its scrap is chosen by them
    // No days are set, so the bookings of Z-02 come through too; TotalsPerOrder drops scrap whose
    // order has no run among those it is given.
    oneOrder.orderNumber = "Z-01";
    EXPECT_EQ(ChooseScrap(scrap, oneOrder), scrap);
}

TEST(OrderTotals, TheOrderRecordReadsBackWithEachRunsOrderAndTheScrapOfItsDays) {
    TempDir folder;
    const std::string path = folder.File("Vyroba.sqlite");
    std::string error;
    ASSERT_TRUE(WriteKnownOrderRecord(path, error)) << error;
    RecordDatabase record;
    ASSERT_TRUE(record.Open(path, RecordDatabase::Mode::Read)) << record.Error();
    ProductionQuery query(record.Db());
    const std::vector<RunRow> runs = query.Runs();
    // Runs returns a plain vector, so only Error tells a failed read from an empty record.
    ASSERT_TRUE(query.Error().empty()) << query.Error();
    std::vector<std::pair<std::string, std::string>> madeFor;
    for (const RunRow& run : runs) madeFor.emplace_back(run.orderNumber, run.article);
    EXPECT_EQ(madeFor, (std::vector<std::pair<std::string, std::string>>{{"Z-03", "K-100"},
                                                                         {"Z-01", "K-100"},
                                                                         {"Z-01", "K-100"},
                                                                         {"", ""},
                                                                         {"Z-02", "K-200"},
                                                                         {"Z-01", "K-100"}}));
    // Z-01 has three runs but is named once, and the run without an order adds no empty name.
    EXPECT_EQ(OrdersOf(runs), (std::vector<std::string>{"Z-01", "Z-02", "Z-03"}));

    const Result<std::vector<OrderScrap>> all = query.Scrap();
    ASSERT_TRUE(all) << all.error();
    ASSERT_EQ(all->size(), 2u);
    EXPECT_EQ(all->front().order, "Z-02");  // oldest first
    // The start is inclusive: asked from the last booking's own time, the query still returns that
    // booking and drops the earlier one.
    const Result<std::vector<OrderScrap>> later = query.Scrap(all->back().bookedMs);
    ASSERT_TRUE(later) << later.error();
    EXPECT_EQ(*later, std::vector<OrderScrap>{all->back()});
    // Every run and every booking: the orders' own good pieces and scrap.
    std::vector<std::tuple<std::string, std::int64_t, std::int64_t>> counts;
    for (const OrderTotal& order : TotalsPerOrder(runs, *all))
        counts.emplace_back(order.order, order.totals.good, order.totals.scrap);
    EXPECT_EQ(counts, (std::vector<std::tuple<std::string, std::int64_t, std::int64_t>>{
                          {"Z-01", 18, 2}, {"Z-02", 4, 1}, {"Z-03", 2, 0}}));
}

}  // namespace
}  // namespace tarkelo
