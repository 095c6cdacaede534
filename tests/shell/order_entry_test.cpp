// Orders entered and cancelled in the orders window against tarkelo-sim: one entered by hand and
// its refusals said in the dialog, one entered from a scan of a number the record lacks, one
// cancelled once asked, and the order of a run refused its cancel.
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <string>

#include "orders/orders_window.h"
#include "record/articles.h"
#include "record/orders.h"
#include "record/record_database.h"
#include "record/record_store.h"
#include "record/run_recorder.h"
#include "run/run_status.h"
#include "shell/order_run.h"
#include "window_fixture.h"

namespace tarkelo::testing {
namespace {

// The article E-1 (its first piece checked), the retired E-OLD and the orders N-1 and N-2.
void WriteEntryRecord(const TempDir& folder) {
    RecordStore store;
    ASSERT_TRUE(store.Open(folder.File("Vyroba.sqlite"))) << store.Error();
    // The two articles differ in number alone, so retirement is the one thing that can keep E-OLD
    // out of the dialog's list.
    for (const char* number : {"E-1", "E-OLD"}) {
        Article article;
        article.number = number;
        article.name = "Kabel";
        article.jobText = "M1=a*\r\nLOOP\r\nM2=d*\r\nENDL\r\n";
        article.parameters = {{"a", "7"}};
        article.firstPieceCheck = true;
        ASSERT_TRUE(AddArticle(store.Db(), article));
    }
    ASSERT_TRUE(RetireArticle(store.Db(), "E-OLD"));
    for (const char* number : {"N-1", "N-2"}) {
        Order order;
        order.number = number;
        order.article = "E-1";
        // Ten differs from the 5 later entered under N-1, so an overwritten order would show in
        // the recorded quantity.
        order.quantity = 10;
        ASSERT_TRUE(AddOrder(store.Db(), order));
    }
}

// Fixture for the tests below: it writes the record before the window opens, then waits until the
// table is filled. Scans and clicks go through the window, while results are read back from the
// record file, so a test can compare what is shown with what is stored.
class OrderEntry : public ::testing::Test {
  protected:
    void SetUp() override {
        WriteEntryRecord(m.folder);
        ASSERT_TRUE(m.Open("M1=1*\r\nLOOP\r\nM1=2*\r\nENDL\r\n"));
        m.form->ShowOrders();
        window = m.form->Orders();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(WaitFor([&] { return window->OrdersTable()->rowCount() == 2; }));
    }
    // Returns without waiting for an effect. The caller waits for the one it expects: a selection
    // for a known number, the dialog for an unknown one.
    void Scan(const QString& number) {
        QTest::keyClicks(window->ScanField(), number);
        QTest::keyClick(window->ScanField(), Qt::Key_Return);
    }
    void Select(const QString& number) {
        Scan(number);
        ASSERT_TRUE(WaitFor([&] { return window->SelectedOrder() == number.toStdString(); }));
    }
    // Finds a field by its object name. The dialog must be open, since OrderDialog() is null
    // otherwise.
    QLineEdit* Entry(const char* name) {
        return window->OrderDialog()->findChild<QLineEdit*>(QString::fromLatin1(name));
    }
    // A hidden label counts as no error whatever text it still holds; the loop over the refusals
    // relies on this.
    std::string DialogError() {
        auto* error = window->OrderDialog()->findChild<QLabel*>(QStringLiteral("OrderError"));
        return error->isVisible() ? Str(error->text()) : std::string();
    }
    // The dialog's fields set and "Ulozit" pressed.
    void Enter(const char* number, const char* quantity, const char* due) {
        // All three fields are overwritten, so nothing of an earlier attempt stays in them.
        // Article and note are left alone, which lets a test set the note before calling this.
        Entry("OrderNumber")->setText(QString::fromLatin1(number));
        Entry("OrderQuantity")->setText(QString::fromLatin1(quantity));
        Entry("OrderDue")->setText(QString::fromLatin1(due));
        Click(window->OrderDialog()->findChild<QPushButton*>(QStringLiteral("OrderSaveButton")));
    }
    // Flushes the recorder first, then reads through its own read-only connection, so the answer
    // comes from the file and not from the window's table.
    Result<Order> Recorded(const std::string& number) {
        m.form->Recorder()->Flush();
        RecordDatabase db;
        if (!db.Open(m.folder.File("Vyroba.sqlite"), RecordDatabase::Mode::Read))
            return Failure{db.Error()};
        return FindOrder(db.Db(), number);
    }
    // A failed read or an absent order gives false, not a test failure, so this can be polled
    // inside WaitFor.
    bool RecordedIn(const std::string& number, OrderState state) {
        Result<Order> order = Recorded(number);
        return order && order->state == state;
    }

    SimulatedMachine m;
    OrdersWindow* window = nullptr;
};

TEST_F(OrderEntry, ByHandWithItsRefusalsInTheDialog) {
    Click(window->NewOrderButton());
    ASSERT_NE(window->OrderDialog(), nullptr);
    auto* article = window->OrderDialog()->findChild<QComboBox*>(QStringLiteral("OrderArticle"));
    ASSERT_TRUE(WaitFor([&] { return article->count() > 0; }));
    EXPECT_EQ(article->count(), 1);  // the retired article is offered for no new order
    EXPECT_EQ(Str(article->currentText()), "E-1");

    // Each row has one fault and is otherwise acceptable: a number already taken, a quantity that
    // is a word, a quantity of 0 just below the lowest allowed 1, a month 13, an empty number. The
    // empty due date is no fault.
    const struct {
        const char* number;
        const char* quantity;
        const char* due;
        const char* said;  // a part of the refusal
    } refused[] = {
        {"N-1", "5", "", "N-1"},
        {"N-7", "pet", "", "Kusu pet neni cele cislo"},
        {"N-7", "0", "", "kusu mimo 1 az"},
        {"N-7", "5", "2026-13-01", "termin 2026-13-01"},
        {"", "5", "", "cislo zakazky chybi"},
    };
    for (const auto& entry : refused) {
        SCOPED_TRACE(entry.said);
        Enter(entry.number, entry.quantity, entry.due);
        ASSERT_TRUE(WaitFor([&] { return DialogError().find(entry.said) != std::string::npos; }))
            << DialogError();
        // The refusal can be shown before the window is idle again, so the next entry waits for
        // both.
        ASSERT_TRUE(WaitFor([&] { return !window->Busy(); }));
        ASSERT_NE(window->OrderDialog(), nullptr);  // open for the correction
        // Hidden by hand so that the next DialogError() cannot return the refusal of this row.
        window->OrderDialog()->findChild<QLabel*>(QStringLiteral("OrderError"))->hide();
    }
    EXPECT_EQ(Recorded("N-1")->quantity, 10);  // the order there stays as it was

    Entry("OrderNote")->setText(QStringLiteral("spechat"));
    Enter("N-7", "25", "2026-04-01");
    // The dialog closing is the sign of success, as a refusal leaves it open; its error text is
    // printed if the wait runs out.
    ASSERT_TRUE(WaitFor([&] { return window->OrderDialog() == nullptr; })) << DialogError();
    ASSERT_TRUE(WaitFor([&] { return window->OrdersTable()->rowCount() == 3; }));
    ASSERT_TRUE(WaitFor([&] { return window->SelectedOrder() == "N-7"; }));
    Result<Order> entered = Recorded("N-7");
    ASSERT_TRUE(entered) << entered.error();
    EXPECT_EQ(entered->article, "E-1");
    EXPECT_EQ(entered->quantity, 25);
    EXPECT_EQ(entered->due, "2026-04-01");
    EXPECT_EQ(entered->note, "spechat");
    EXPECT_EQ(entered->state, OrderState::Waiting);
}

TEST_F(OrderEntry, AnUnknownScanOpensTheDialogWithItsNumber) {
    Select(QStringLiteral("N-2"));
    EXPECT_EQ(window->OrderDialog(), nullptr);  // a known number only selects
    Scan(QStringLiteral("N-9"));
    ASSERT_TRUE(WaitFor([&] { return window->OrderDialog() != nullptr; }));
    EXPECT_EQ(Str(window->Message()->text()), "Zakazka N-9 neni v zaznamu vyroby");
    EXPECT_EQ(Str(Entry("OrderNumber")->text()), "N-9");
    EXPECT_EQ(window->OrdersTable()->rowCount(), 2);
    EXPECT_FALSE(Recorded("N-9"));  // nothing written before "Ulozit"
}

TEST_F(OrderEntry, CancelledOnceAskedAndAFinalStateRefused) {
    Select(QStringLiteral("N-2"));
    // The answer is set up before the click that brings the question.
    AnswerNextBox(QStringLiteral("Ne"));
    Click(window->CancelOrderButton());
    // A "Ne" changes nothing that could be waited for, so the record is read only once the box is
    // gone and the window idle.
    ASSERT_TRUE(WaitFor([&] { return QApplication::activeModalWidget() == nullptr; }));
    ASSERT_TRUE(WaitFor([&] { return !window->Busy(); }));
    EXPECT_TRUE(RecordedIn("N-2", OrderState::Waiting));

    AnswerNextBox(QStringLiteral("Ano"));
    Click(window->CancelOrderButton());
    ASSERT_TRUE(WaitFor([&] { return RecordedIn("N-2", OrderState::Cancelled); }));
    ASSERT_TRUE(WaitFor([&] {
        // Row 1 is N-2, the second order, and column 6 its state. The table follows the record
        // with a delay, hence a second wait after the record already says cancelled.
        const QTableWidgetItem* state = window->OrdersTable()->item(1, 6);
        return state != nullptr && Str(state->text()) == "zrusena";
    }));

    // Cancelled already: a final state the record keeps.
    Select(QStringLiteral("N-2"));
    AnswerNextBox(QStringLiteral("Ano"));
    Click(window->CancelOrderButton());
    // Position 0 means the message must begin with this text; the reason after the colon is left
    // open.
    ASSERT_TRUE(WaitFor(
        [&] { return Str(window->Message()->text()).rfind("Zakazku nelze zrusit: ", 0) == 0; }));
    EXPECT_TRUE(RecordedIn("N-2", OrderState::Cancelled));
}

TEST_F(OrderEntry, TheOrderOfARunIsNotCancelled) {
    Select(QStringLiteral("N-1"));
    Click(window->LoadButton());
    ASSERT_TRUE(WaitFor([&] { return m.form->LoadedOrder()->Number() == "N-1"; }));
    Click(m.Button("Button4"));
    // The article asks for a first piece check, so the run stops here by itself, still unfinished,
    // and the cancel below meets an order in a run that cannot end meanwhile.
    ASSERT_TRUE(
        WaitFor([&] { return m.form->Engine().State().Held == HoldReason::FirstPiece; }, 20000));
    Select(QStringLiteral("N-1"));
    Click(window->CancelOrderButton());
    ASSERT_TRUE(WaitFor([&] {
        return Str(window->Message()->text()) == "Zakazku N-1 nelze zrusit: je nactena pro beh";
    }));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);  // refused before any question
    EXPECT_TRUE(RecordedIn("N-1", OrderState::Running));
    // The key goes to the active window, so the orders window is activated first. Escape stops the
    // held run, and the test waits for its end before the fixture is torn down.
    ASSERT_TRUE(Activate(*window));
    PressKey(Qt::Key_Escape);
    ASSERT_TRUE(WaitFor([&] { return m.Finished(); }));
}

}  // namespace
}  // namespace tarkelo::testing
