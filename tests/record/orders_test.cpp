// The article library and the orders in the production record: the step that brings a record of
// today's writer up to them, the state an order goes through, its good pieces and scrap.
#include "record/orders.h"

#include <gtest/gtest.h>

#include <QSqlQuery>
#include <QVariant>
#include <string>
#include <vector>

#include "job/job_facts.h"
#include "job/line_list.h"
#include "known_record.h"
#include "record/articles.h"
#include "record/record_store.h"
#include "temp_dir.h"

namespace tarkelo {
namespace {

using testing::TempDir;

// Exercises the article and order functions against SQLite files in temporary folders. The first
// test uses ExecAll to take the library out of a written record, then opens it with a reader and
// with a RecordStore and compares the runs before and after. The other tests use the OrderBook
// fixture, whose open record already holds article K-1; they change it through calls such as
// AddOrder, SetOrderState and BookScrap and read the rows back, so a refused call is also judged
// by what it leaves in the record. An article must exist before an order can name it.
void ExecAll(QSqlDatabase& db, const std::vector<const char*>& statements) {
    QSqlQuery query(db);
    // A failed ASSERT leaves only this helper, not the test that called it; the statements after
    // the failed one are not run.
    for (const char* sql : statements)
        ASSERT_TRUE(query.exec(QString::fromLatin1(sql)))
            << sql << ": " << query.lastError().text().toStdString();
}

int UserVersion(QSqlDatabase& db) {
    QSqlQuery query(db);
    return query.exec(QStringLiteral("PRAGMA user_version")) && query.next()
               ? query.value(0).toInt()
               : -1;
}

// A valid article that tests then spoil or change in single fields. jobHash is left unset on
// purpose of the checks below: what is read back there must have been worked out by the library.
Article Cable(const char* number) {
    Article article;
    article.number = number;
    article.name = "Kabel";
    article.jobText = "A=a*\r\nB=-b*\r\n";
    article.parameters = {{"a", "7"}, {"delka", "120"}};
    return article;
}

Order OrderOf(const char* number, const char* article, std::int64_t quantity) {
    Order order;
    order.number = number;
    order.article = article;
    order.quantity = quantity;
    return order;
}

// A record as today's writer leaves it before the library came: the known record with the
// library's tables and columns taken out again, at version 2. The first writer after it brings it
// up to date and every run stays as it was.
TEST(OrderRecord, AVersionTwoRecordKeepsEveryRunWhenBroughtUpToDate) {
    TempDir folder;
    const std::string path = folder.File("Vyroba.sqlite");
    std::string error;
    ASSERT_TRUE(testing::WriteKnownRecord(path, error)) << error;
    std::vector<RunRow> before;
    {
        // The block closes this handle before the next one opens the same file. RecordDatabase is
        // used here directly, because RecordStore would bring the record up to date.
        RecordDatabase old;
        ASSERT_TRUE(old.Open(path, RecordDatabase::Mode::Write)) << old.Error();
        ExecAll(old.Db(),
                {"DROP TABLE scrap_bookings", "DROP TABLE orders", "DROP TABLE article_parameters",
                 "DROP TABLE articles", "ALTER TABLE runs DROP COLUMN order_number",
                 "ALTER TABLE runs DROP COLUMN article", "PRAGMA user_version = 3"});
        // Read after the columns are gone, so the later comparison is with the runs as an old
        // record shows them.
        before = ReadRuns(old.Db());
    }
    // Guards the comparison below, which two empty lists would pass as well.
    ASSERT_EQ(before.size(), 7u);
    {
        RecordDatabase reader;
        ASSERT_TRUE(reader.Open(path, RecordDatabase::Mode::Read)) << reader.Error();
        EXPECT_FALSE(HasArticleTables(reader.Db()));  // read as it is
    }
    RecordStore store;
    ASSERT_TRUE(store.Open(path)) << store.Error();
    EXPECT_EQ(UserVersion(store.Db()), kRecordSchemaVersion);
    EXPECT_EQ(ReadRuns(store.Db()), before);
    QSqlQuery runs(store.Db());
    // Looks at the stored columns themselves: runs from before the library get NULL for order and
    // article, not an empty text.
    ASSERT_TRUE(runs.exec(QStringLiteral(
        "SELECT COUNT(*) FROM runs WHERE order_number IS NULL AND article IS NULL")));
    ASSERT_TRUE(runs.next());
    EXPECT_EQ(runs.value(0).toInt(), 7);
    // The upgraded tables must also take new rows; the article goes first because AddOrder refuses
    // an unknown one.
    ASSERT_TRUE(AddArticle(store.Db(), Cable("K-1")));
    ASSERT_TRUE(AddOrder(store.Db(), OrderOf("Z-1", "K-1", 3)));
    EXPECT_EQ(ReadOrders(store.Db())->size(), 1u);
}

class OrderBook : public ::testing::Test {
  protected:
    // A failed ASSERT in here keeps the test body from running on a record that did not open. K-1
    // is why the article counts in the tests start at one.
    void SetUp() override {
        ASSERT_TRUE(record_.Open(folder_.File("Vyroba.sqlite"), RecordDatabase::Mode::Write))
            << record_.Error();
        ASSERT_TRUE(AddArticle(db(), Cable("K-1")));
    }
    QSqlDatabase& db() { return record_.Db(); }
    // EXPECT is used because ASSERT cannot leave a function that returns a value. On failure the
    // caller gets a default Order, and the test is already marked as failed.
    Order Read(const std::string& number) {
        Result<Order> order = FindOrder(db(), number);
        EXPECT_TRUE(order) << order.error();
        return order ? *order : Order{};
    }

    // Declared before record_, so it is destroyed after it: the database object goes first, then
    // the folder holding its file.
    TempDir folder_;
    RecordDatabase record_;
};

TEST_F(OrderBook, AnArticleKeepsItsJobWithTheFingerprintItsRunsWillShow) {
    Article article = Cable("K-2");
    article.idealPieceSeconds = 12.5;
    article.firstPieceCheck = false;
    ASSERT_TRUE(AddArticle(db(), article));
    Result<Article> read = FindArticle(db(), "K-2");
    ASSERT_TRUE(read) << read.error();
    // The lines "Start" takes from the editor holding that text, the last line break ending the
    // last line.
    article.jobHash = JobFingerprint(LineList{"A=a*", "B=-b*"});
    EXPECT_EQ(*read, article);

    // article still carries the fingerprint of the two-line text here, yet the one-line
    // fingerprint is expected back, so UpdateArticle has to work it out from jobText. The
    // parameters are replaced as a whole: a and delka are gone, only K1 is left.
    article.jobText = "A=a*\r\n";
    article.parameters = {{"K1", "2,5"}};
    ASSERT_TRUE(UpdateArticle(db(), article));
    article.jobHash = JobFingerprint(LineList{"A=a*"});
    EXPECT_EQ(*FindArticle(db(), "K-2"), article);

    // Retiring keeps the row: the article is still found by number, and only the list asked for
    // with false leaves it out, giving K-1 alone.
    ASSERT_TRUE(RetireArticle(db(), "K-2"));
    EXPECT_TRUE(FindArticle(db(), "K-2")->retired);
    EXPECT_EQ(ReadArticles(db(), false)->size(), 1u);
    EXPECT_EQ(ReadArticles(db(), true)->size(), 2u);
}

TEST_F(OrderBook, AnArticleOrOrderBeyondTheLimitsIsRefusedByItsFault) {
    struct Case {
        const char* name;
        Article article;
        const char* why;
    };
    Article longNumber = Cable("");
    // One character over the limit of 64; the name below is likewise one over its 500.
    longNumber.number = std::string(65, 'K');
    Article longName = Cable("K-3");
    longName.name = std::string(501, 'n');
    Article unknownKey = Cable("K-4");
    unknownKey.parameters = {{"Cyklu", "5"}};
    Article zeroTime = Cable("K-5");
    zeroTime.idealPieceSeconds = 0;
    const Case cases[] = {
        {"no number", Cable(""), "cislo artiklu chybi"},
        {"number too long", longNumber, "cislo artiklu je delsi nez 64 znaku"},
        {"name too long", longName, "nazev je delsi nez 500 znaku"},
        {"the cycle count", unknownKey, "neznamy parametr Cyklu"},
        {"no time", zeroTime, "takt_s neni kladne cislo"},
        {"twice", Cable("K-1"), "artikl K-1 uz existuje"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result<void> added = AddArticle(db(), c.article);
        ASSERT_FALSE(added);
        EXPECT_EQ(added.error(), c.why);
    }
    EXPECT_EQ(ReadArticles(db(), true)->size(), 1u);
}

TEST_F(OrderBook, OrdersAreListedByDueDateThenEntry) {
    for (auto [number, due] : {std::pair{"Z-1", ""}, std::pair{"Z-2", "2026-05-01"},
                               std::pair{"Z-3", "2026-04-01"}, std::pair{"Z-4", "2026-05-01"}}) {
        Order order = OrderOf(number, "K-1", 10);
        order.due = due;
        ASSERT_TRUE(AddOrder(db(), order));
    }
    // Z-3 is due first, Z-2 and Z-4 share a date and keep their order of entry, and Z-1, with no
    // date, comes last.
    const std::vector<Order> orders = *ReadOrders(db());
    std::vector<std::string> listed;
    for (const Order& order : orders) listed.push_back(order.number);
    EXPECT_EQ(listed, (std::vector<std::string>{"Z-3", "Z-2", "Z-4", "Z-1"}));
}

TEST_F(OrderBook, AnOrderGoesThroughItsStatesAndStaysDoneOrCancelled) {
    using S = OrderState;
    struct Case {
        std::vector<S> steps;  // from "ceka"
        bool lastRefused;
    };
    // Only a case's last step may be refused. In the third, Running and Done are accepted and the
    // second Running is refused, so the order must still read Done. The fifth also shows that a
    // waiting order may go straight to Done.
    const Case cases[] = {
        {{S::Running, S::Interrupted, S::Running, S::Done}, false},
        {{S::Cancelled}, false},
        {{S::Running, S::Done, S::Running}, true},
        {{S::Cancelled, S::Waiting}, true},
        {{S::Done, S::Cancelled}, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string number = "Z-" + std::to_string(++n);
        SCOPED_TRACE(number);
        ASSERT_TRUE(AddOrder(db(), OrderOf(number.c_str(), "K-1", 5)));
        EXPECT_EQ(Read(number).state, S::Waiting);
        S expected = S::Waiting;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const Result<void> set = SetOrderState(db(), number, c.steps[i]);
            const bool refused = c.lastRefused && i + 1 == c.steps.size();
            EXPECT_EQ(!set, refused) << (set ? "" : set.error());
            if (!refused)
                expected = c.steps[i];
        }
        EXPECT_EQ(Read(number).state, expected);
    }
    EXPECT_FALSE(SetOrderState(db(), "Z-99", S::Running));
}

TEST_F(OrderBook, AGoodPieceCountsWithItsTransactionAndScrapRaisesWhatIsStillToMake) {
    ASSERT_TRUE(AddOrder(db(), OrderOf("Z-1", "K-1", 10)));
    // A piece whose transaction is rolled back (the piece's row failed) counts for nothing.
    ASSERT_TRUE(db().transaction());
    // Succeeds inside the open transaction; the count disappears only through the rollback.
    ASSERT_TRUE(CountGoodPiece(db(), "Z-1"));
    ASSERT_TRUE(db().rollback());
    EXPECT_EQ(Read("Z-1").good, 0);
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(InTransaction(db(), [&] { return CountGoodPiece(db(), "Z-1"); }));
    // Of 10 pieces 4 are good, which leaves 6.
    EXPECT_EQ(Read("Z-1").StillToMake(), 6);

    ASSERT_TRUE(BookScrap(db(), "Z-1", 3, 1'000, "kratka izolace"));
    ASSERT_TRUE(BookScrap(db(), "Z-1", 1, 2'000, "ohnuty konec"));
    Order order = Read("Z-1");
    // Both bookings come off the 4 good pieces: 4 - 3 - 1 = 0, so all 10 are to be made again.
    EXPECT_EQ(order.good, 0);
    EXPECT_EQ(order.scrap, 4);
    EXPECT_EQ(order.StillToMake(), 10);
    EXPECT_EQ(
        *ReadScrapBookings(db(), "Z-1"),
        (std::vector<ScrapBooking>{{3, 1'000, "kratka izolace"}, {1, 2'000, "ohnuty konec"}}));

    // More scrap than good pieces, none, or for no order: refused, nothing booked.
    EXPECT_FALSE(BookScrap(db(), "Z-1", 1, 3'000, "x"));
    // Zero is not more than the 0 good pieces left, so this is refused by a rule of its own.
    EXPECT_FALSE(BookScrap(db(), "Z-1", 0, 3'000, "x"));
    EXPECT_FALSE(BookScrap(db(), "Z-9", 1, 3'000, "x"));
    EXPECT_FALSE(CountGoodPiece(db(), "Z-9"));
    EXPECT_EQ(ReadScrapBookings(db(), "Z-1")->size(), 2u);
}

TEST_F(OrderBook, AnOrderNamesAnArticleThatIsOfferedAndKeepsItsLimits) {
    ASSERT_TRUE(AddArticle(db(), Cable("K-OLD")));
    ASSERT_TRUE(RetireArticle(db(), "K-OLD"));
    struct Case {
        Order order;
        const char* why;
    };
    // Well formed, but February has no 30th day: the date is checked against the calendar, not
    // just for its shape.
    Order late = OrderOf("Z-2", "K-1", 1);
    late.due = "2026-02-30";
    Order noted = OrderOf("Z-2", "K-1", 1);
    noted.note = std::string(501, 'p');
    const Case cases[] = {
        {OrderOf("Z-2", "K-9", 1), "artikl K-9 neexistuje"},
        {OrderOf("Z-2", "K-OLD", 1), "artikl K-OLD je vyrazeny"},
        {OrderOf("Z-2", "K-1", 0), "kusu mimo 1 az 1000000"},
        {OrderOf("Z-2", "K-1", 1'000'001), "kusu mimo 1 az 1000000"},
        {late, "termin 2026-02-30 neni datum RRRR-MM-DD"},
        {noted, "poznamka je delsi nez 500 znaku"},
        {OrderOf("", "K-1", 1), "cislo zakazky chybi"},
        {OrderOf("Z-1", "K-1", 1), "zakazka Z-1 uz existuje"},
    };
    // Takes the largest quantity allowed, one below the refused 1'000'001, and is also the Z-1
    // that the last case runs into.
    ASSERT_TRUE(AddOrder(db(), OrderOf("Z-1", "K-1", 1'000'000)));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const Result<void> added = AddOrder(db(), c.order);
        ASSERT_FALSE(added);
        EXPECT_EQ(added.error(), c.why);
    }
    EXPECT_EQ(ReadOrders(db())->size(), 1u);
}

}  // namespace
}  // namespace tarkelo
