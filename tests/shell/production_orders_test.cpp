// The production window on a record of runs made for orders (TZ=UTC): the totals per order of the
// runs shown, "Zakazka:" showing one order's runs alone with the totals following, scrap booked
// while the window is shown read on its worker; on a record without such runs neither is shown.
#include <QComboBox>
#include <QLabel>
#include <QTableWidget>

#include "known_record.h"
#include "production/production_window.h"
#include "record/orders.h"
#include "record/record_store.h"
#include "scoped_environment.h"
#include "window_fixture.h"

namespace tarkelo::testing {
namespace {

// Tuesday 2026-03-10 12:00 UTC: "today" holds the order record's Tuesday runs.
constexpr std::int64_t kOrderRecordTuesdayMs = 1773144000000;

std::vector<std::vector<std::string>> Rows(const QTableWidget& table) {
    std::vector<std::vector<std::string>> rows;
    for (int r = 0; r < table.rowCount(); ++r) {
        std::vector<std::string> cells;
        for (int c = 0; c < table.columnCount(); ++c) {
            const QTableWidgetItem* item = table.item(r, c);
            cells.push_back(item != nullptr ? Str(item->text()) : "<none>");
        }
        rows.push_back(std::move(cells));
    }
    return rows;
}

// Takes front() of each row, so the table needs at least one column. A table without rows gives an
// empty list, which is what the case without a run today expects.
std::vector<std::string> FirstCells(const QTableWidget& table) {
    std::vector<std::string> cells;
    for (const std::vector<std::string>& row : Rows(table)) cells.push_back(row.front());
    return cells;
}

// Keeps the order of the entries, so comparing the result checks their sequence as well as their
// texts.
std::vector<std::string> Items(const QComboBox& box) {
    std::vector<std::string> items;
    for (int i = 0; i < box.count(); ++i) items.push_back(Str(box.itemText(i)));
    return items;
}

using Table = std::vector<std::vector<std::string>>;

TEST(ProductionWindowOrders, TheOrdersTableAndOneOrderFollowTheRunsShown) {
    const ScopedTimeZone utc("UTC");
    TempDir folder;
    const std::string record = folder.File("Vyroba.sqlite");
    std::string error;
    ASSERT_TRUE(WriteKnownOrderRecord(record, error)) << error;
    // The record has to be written before this. The fixed clock keeps Choice::Today on the same
    // runs whatever day the test is run, and the comma given here is the one in expected figures
    // such as "72,5".
    ProductionWindow window(record, NumberFormat{','}, nullptr,
                            [] { return kOrderRecordTuesdayMs; });
    window.show();
    QComboBox& order = *window.OrderBox();
    ASSERT_TRUE(order.isVisible());
    ASSERT_TRUE(window.OrderTotalsTable()->isVisible());
    EXPECT_EQ(Items(order), (std::vector<std::string>{"vse", "Z-01", "Z-02", "Z-03"}));

    // `choice` and `order` are what gets selected; the four members after them are what the window
    // must then show.
    struct OrderCase {
        const char* name;
        ProductionWindow::Choice choice;
        const char* order;
        std::vector<std::string> starts;
        std::vector<std::string> days;
        Table orders;
        std::string unsure;
    };
    // The figure after "z" can be checked against the third and fourth columns: Z-01 has 18 + 2 =
    // 20, and all three orders 20 + 5 + 2 = 27. With every run shown it is 30, because the run at
    // 10:00 on 2026-03-09 adds 3 pieces and belongs to no order. The last column counts a batch
    // once: Z-01 lists three starts but 2 runs, and today two starts but 1.
    const OrderCase cases[] = {
        {"every run: the job loaded by hand in no order's row",
         ProductionWindow::Choice::All,
         "vse",
         {"2026-03-10 09:00:00", "2026-03-10 07:00:00", "2026-03-10 06:00:00",
          "2026-03-09 10:00:00", "2026-03-09 08:00:00", "2026-03-09 06:00:00"},
         {"2026-03-10", "2026-03-09"},
         {{"Z-01", "K-100", "18", "2", "72,5", "2"},
          {"Z-02", "K-200", "4", "1", "20,0", "1"},
          {"Z-03", "K-100", "2", "0", "0,0", "1"}},
         "Nejiste kusy (mozna nedosel): 0 z 30"},
        {"one order: its batch of two rows one run",
         ProductionWindow::Choice::All,
         "Z-01",
         {"2026-03-10 07:00:00", "2026-03-10 06:00:00", "2026-03-09 06:00:00"},
         {"2026-03-10", "2026-03-09"},
         {{"Z-01", "K-100", "18", "2", "72,5", "2"}},
         "Nejiste kusy (mozna nedosel): 0 z 20"},
        {"one order today: only today's scrap",
         ProductionWindow::Choice::Today,
         "Z-01",
         {"2026-03-10 07:00:00", "2026-03-10 06:00:00"},
         {"2026-03-10"},
         {{"Z-01", "K-100", "12", "2", "44,5", "1"}},
         "Nejiste kusy (mozna nedosel): 0 z 14"},
        {"an order without a run today",
         ProductionWindow::Choice::Today,
         "Z-02",
         {},
         {},
         {},
         "Nejiste kusy (mozna nedosel): 0 z 0"},
        {"one job: the orders of its runs",
         ProductionWindow::Choice::Job,
         "vse",
         {"2026-03-10 09:00:00", "2026-03-10 07:00:00", "2026-03-10 06:00:00",
          "2026-03-09 08:00:00", "2026-03-09 06:00:00"},
         {"2026-03-10", "2026-03-09"},
         {{"Z-01", "K-100", "18", "2", "72,5", "2"},
          {"Z-02", "K-200", "4", "1", "20,0", "1"},
          {"Z-03", "K-100", "2", "0", "0,0", "1"}},
         "Nejiste kusy (mozna nedosel): 0 z 27"},
    };
    // One window serves all the cases, so each sets both the choice and the order and nothing
    // carries over from the case before.
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.name);
        // An order's job is in no file: its runs are the unsaved job's.
        window.Choose(c.choice, "");
        // findText() gives -1 for a missing name, which would leave the box with nothing selected;
        // Z-02 must therefore still be offered when it has no run today.
        order.setCurrentIndex(order.findText(QString::fromLatin1(c.order)));
        // Read without waiting: the tables must already match once the selection has returned.
        EXPECT_EQ(FirstCells(*window.RunsTable()), c.starts);
        EXPECT_EQ(FirstCells(*window.DayTotalsTable()), c.days);
        EXPECT_EQ(Rows(*window.OrderTotalsTable()), c.orders);
        EXPECT_EQ(Str(window.UnsureFigure()->text()), c.unsure);
    }

    // Scrap booked while the window is shown comes with the next reading on its worker, and the
    // order chosen stays chosen.
    window.Choose(ProductionWindow::Choice::All);
    order.setCurrentIndex(order.findText(QStringLiteral("Z-03")));
    {
        // The booking goes through a store of its own, and nothing here tells the window about it.
        // The store leaves scope before the wait begins.
        RecordStore store;
        ASSERT_TRUE(store.Open(record)) << store.Error();
        const Result<void> booked =
            BookScrap(store.Db(), "Z-03", 1, kOrderRecordTuesdayMs, "delka");
        ASSERT_TRUE(booked) << booked.error();
    }
    // Z-03 stood at 2 and 0. The booked piece moves from the third column to the fourth, giving 1
    // and 1, while the run count stays 1.
    const Table scrapped{{"Z-03", "K-100", "1", "1", "0,0", "1"}};
    EXPECT_TRUE(WaitFor([&] { return Rows(*window.OrderTotalsTable()) == scrapped; }))
        << ::testing::PrintToString(Rows(*window.OrderTotalsTable()));
    // The new reading must not put the box back to "vse".
    EXPECT_EQ(Str(order.currentText()), "Z-03");
}

TEST(ProductionWindowOrders, ARecordWithoutRunsForAnOrderShowsNoOrderParts) {
    const ScopedTimeZone utc("UTC");
    TempDir folder;
    const std::string record = folder.File("Vyroba.sqlite");
    std::string error;
    ASSERT_TRUE(WriteKnownRecord(record, error)) << error;  // orders, but no run made for one
    ProductionWindow window(record, NumberFormat{','}, nullptr, [] { return kKnownRecordNowMs; });
    window.show();
    // Seven runs are listed, so the order parts checked next are hidden for want of orders and not
    // because the window is empty.
    ASSERT_EQ(window.RunsTable()->rowCount(), 7);
    EXPECT_FALSE(window.OrderBox()->isVisible());
    EXPECT_FALSE(window.OrderTotalsTable()->isVisible());
    // Though hidden, the box still holds its "vse" entry.
    EXPECT_EQ(Items(*window.OrderBox()), std::vector<std::string>{"vse"});
}

}  // namespace
}  // namespace tarkelo::testing
