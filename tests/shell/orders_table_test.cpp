// The orders table of a record bigger than one slice of its filling: every order shown in its
// row, a scan made while the rows still come in selects its order once they are there, and a
// change read again is shown in place without losing the selection.
#include <QLineEdit>
#include <QTableWidget>
#include <cstdio>
#include <string>

#include "orders/orders_window.h"
#include "record/articles.h"
#include "record/orders.h"
#include "record/record_store.h"
#include "window_fixture.h"

namespace tarkelo::testing {
namespace {

constexpr int kManyOrders = 1000;  // some slices of the filling

std::string ManyOrderNumber(int n) {
    char number[16];
    std::snprintf(number, sizeof number, "Z-%04d", n);
    return number;
}

TEST(OrdersTable, ManyOrdersAreAllShownAndAChangeIsShownInPlace) {
    TempDir folder;
    folder.Write(QStringLiteral("Setup.ini"), "[Nastaveni]\nInterval=20\n");
    {
        RecordStore store;
        ASSERT_TRUE(store.Open(folder.File("Vyroba.sqlite"))) << store.Error();
        Article article;
        article.number = "K-1";
        article.jobText = "M1=1*\r\n";
        ASSERT_TRUE(AddArticle(store.Db(), article));
        ASSERT_TRUE(InTransaction(store.Db(), [&]() -> Result<void> {
            for (int n = 1; n <= kManyOrders; ++n) {
                Order order;
                order.number = ManyOrderNumber(n);
                order.article = "K-1";
                order.quantity = n;
                if (Result<void> put = InsertOrder(store.Db(), order); !put)
                    return put;
            }
            return {};
        }));
    }
    auto form = MakeForm(folder);
    form->show();
    form->ShowOrders();
    OrdersWindow* window = form->Orders();
    ASSERT_NE(window, nullptr);
    // Scanned at once: while the table is still being read and filled.
    QTest::keyClicks(window->ScanField(), QString::fromStdString(ManyOrderNumber(999)));
    QTest::keyClick(window->ScanField(), Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] {
        return !window->Busy() && window->OrdersTable()->rowCount() == kManyOrders &&
               window->SelectedOrder() == ManyOrderNumber(999);
    }));
    QTableWidget* table = window->OrdersTable();
    const auto text = [&](int row, int column) {
        const QTableWidgetItem* item = table->item(row, column);
        return item != nullptr ? Str(item->text()) : std::string("(none)");
    };
    for (int row = 0; row < kManyOrders; ++row) {
        SCOPED_TRACE("row " + std::to_string(row));
        ASSERT_EQ(text(row, 0), ManyOrderNumber(row + 1));
        ASSERT_EQ(text(row, 2), std::to_string(row + 1));
        ASSERT_EQ(text(row, 6), "ceka");
    }

    {
        RecordStore store;
        ASSERT_TRUE(store.Open(folder.File("Vyroba.sqlite"))) << store.Error();
        ASSERT_TRUE(SetOrderState(store.Db(), ManyOrderNumber(500), OrderState::Cancelled));
    }
    ASSERT_TRUE(WaitFor([&] { return text(499, 6) == "zrusena"; }));
    EXPECT_EQ(text(498, 6), "ceka");
    EXPECT_EQ(text(500, 6), "ceka");
    ASSERT_TRUE(WaitFor([&] { return !window->Busy(); }));
    EXPECT_EQ(window->SelectedOrder(), ManyOrderNumber(999));
}

}  // namespace
}  // namespace tarkelo::testing
