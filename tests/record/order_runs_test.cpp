// Runs made for an order, as the recorder writes them: the run's row names its order and article,
// each piece counts for the order in the piece's own transaction (a piece refused takes its
// count with it), the order's state at the run's start and end, and the latest row read at
// start-up with its order (none from a record of an older version).
#include <gtest/gtest.h>

#include <QSqlQuery>
#include <string>

#include "record/articles.h"
#include "record/orders.h"
#include "record/record_database.h"
#include "record/record_store.h"
#include "temp_dir.h"

namespace tarkelo {
namespace {

using namespace testing;

// The record with the article K-1 and the order Z-1 of `quantity` pieces.
void WriteOrder(RecordStore& store, std::int64_t quantity) {
    Article article;
    article.number = "K-1";
    article.jobText = "M1=1*\r\nLOOP\r\nM2=2*\r\nENDL\r\n";
    ASSERT_TRUE(AddArticle(store.Db(), article));
    Order order;
    order.number = "Z-1";
    order.article = "K-1";
    order.quantity = quantity;
    ASSERT_TRUE(AddOrder(store.Db(), order));
}

RunRow ARunFor(const char* order) {
    RunRow row;
    row.startedMs = 1'000;
    row.jobHash = "0123456789abcdef";
    row.orderNumber = order;
    row.article = *order != '\0' ? "K-1" : "";
    return row;
}

Order OrderOf(RecordStore& store) {
    Result<Order> order = FindOrder(store.Db(), "Z-1");
    EXPECT_TRUE(order);
    return order ? *order : Order{};
}

TEST(OrderRuns, PiecesCountForTheOrderInTheirOwnTransaction) {
    TempDir folder;
    RecordStore store;
    ASSERT_TRUE(store.Open(folder.File("Vyroba.sqlite"))) << store.Error();
    WriteOrder(store, 3);
    const auto run = store.BeginRun(ARunFor("Z-1"));
    ASSERT_TRUE(run) << store.Error();
    ASSERT_TRUE(store.AddPiece(*run, 1, 2'000, {.unsure = false, .order = "Z-1"})) << store.Error();
    ASSERT_TRUE(store.AddPiece(*run, 2, 3'000, {.unsure = false, .order = "Z-1"})) << store.Error();
    EXPECT_EQ(OrderOf(store).good, 2);
    // A piece of a run made for no order counts for none.
    const auto byHand = store.BeginRun(ARunFor(""));
    ASSERT_TRUE(byHand);
    ASSERT_TRUE(store.AddPiece(*byHand, 1, 4'000));
    EXPECT_EQ(OrderOf(store).good, 2);
    // An order that is not there: the piece is refused with it, nothing of it kept.
    EXPECT_FALSE(store.AddPiece(*run, 3, 5'000, {.unsure = false, .order = "Z-9"}));
    EXPECT_NE(store.Error().find("Z-9"), std::string::npos) << store.Error();
    QSqlQuery pieces(store.Db());
    ASSERT_TRUE(pieces.exec(QStringLiteral("SELECT count(*) FROM pieces WHERE run = ") +
                            QString::number(*run)) &&
                pieces.next());
    EXPECT_EQ(pieces.value(0).toInt(), 2);

    const std::optional<RunRow> latest = LatestRun(store.Db());
    ASSERT_TRUE(latest);
    EXPECT_EQ(latest->orderNumber, "");  // the run by hand was written last
    QSqlQuery row(store.Db());
    ASSERT_TRUE(row.exec(QStringLiteral("SELECT order_number, article FROM runs WHERE id = ") +
                         QString::number(*run)) &&
                row.next());
    EXPECT_EQ(row.value(0).toString().toStdString(), "Z-1");
    EXPECT_EQ(row.value(1).toString().toStdString(), "K-1");
}

TEST(OrderRuns, TheRunsEndLeavesTheOrderDoneOnlyWhenFinishedWithItsQuantity) {
    const struct {
        const char* name;
        int pieces;
        bool finished;
        OrderState state;
    } cases[] = {
        {"Hotovo with the quantity", 3, true, OrderState::Done},
        {"Hotovo short of it (scrap, a shorter run)", 2, true, OrderState::Interrupted},
        {"STOP or a close with the quantity", 3, false, OrderState::Interrupted},
        {"STOP or a close before it", 1, false, OrderState::Interrupted},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir folder;
        RecordStore store;
        ASSERT_TRUE(store.Open(folder.File("Vyroba.sqlite"))) << store.Error();
        WriteOrder(store, 3);
        const auto run = store.BeginRun(ARunFor("Z-1"));
        ASSERT_TRUE(run);
        ASSERT_TRUE(store.SetOrderState("Z-1", OrderState::Running)) << store.Error();
        EXPECT_EQ(OrderOf(store).state, OrderState::Running);
        for (int piece = 1; piece <= c.pieces; ++piece)
            ASSERT_TRUE(
                store.AddPiece(*run, piece, 1'000 + piece, {.unsure = false, .order = "Z-1"}));
        ASSERT_TRUE(store.EndOrderRun("Z-1", c.finished)) << store.Error();
        EXPECT_EQ(OrderOf(store).state, c.state);
        EXPECT_EQ(OrderOf(store).good, c.pieces);
    }
}

TEST(OrderRuns, ADoneOrderIsNotStartedAgain) {
    TempDir folder;
    RecordStore store;
    ASSERT_TRUE(store.Open(folder.File("Vyroba.sqlite"))) << store.Error();
    WriteOrder(store, 1);
    ASSERT_TRUE(SetOrderState(store.Db(), "Z-1", OrderState::Done));
    EXPECT_FALSE(store.SetOrderState("Z-1", OrderState::Running));
    EXPECT_NE(store.Error().find("hotova"), std::string::npos) << store.Error();
    EXPECT_EQ(store.Trouble(), StoreTrouble::Other);
    EXPECT_EQ(OrderOf(store).state, OrderState::Done);
}

TEST(OrderRuns, TheLatestRunOfAnOlderRecordHasNoOrder) {
    TempDir folder;
    const std::string path = folder.File("Vyroba.sqlite");
    {
        RecordStore store;
        ASSERT_TRUE(store.Open(path)) << store.Error();
        ASSERT_TRUE(store.BeginRun(ARunFor("")));
        // What a writer of version 2 left: no library, no order columns.
        QSqlQuery query(store.Db());
        for (const char* step :
             {"DROP TABLE scrap_bookings", "DROP TABLE orders", "DROP TABLE article_parameters",
              "DROP TABLE articles", "ALTER TABLE runs DROP COLUMN order_number",
              "ALTER TABLE runs DROP COLUMN article", "PRAGMA user_version = 2"})
            ASSERT_TRUE(query.exec(QString::fromLatin1(step))) << step;
    }
    RecordDatabase db;
    ASSERT_TRUE(db.Open(path, RecordDatabase::Mode::Read)) << db.Error();
    const std::optional<RunRow> latest = LatestRun(db.Db());
    ASSERT_TRUE(latest);  // read as it is: the counter at start-up still finds its pieces
    EXPECT_EQ(latest->startedMs, 1'000);
    EXPECT_EQ(latest->orderNumber, "");
}

}  // namespace
}  // namespace tarkelo
