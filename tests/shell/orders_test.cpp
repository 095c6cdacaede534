// The orders window against tarkelo-sim: an order loaded and run to its quantity, its first piece
// held for the check and booked as scrap, more scrap booked in the dialog, what is left loaded
// again; a scanned number selecting its order; loading refused while a run goes; --order.
#include "record/orders.h"

#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "orders/orders_window.h"
#include "record/articles.h"
#include "record/record_database.h"
#include "record/record_store.h"
#include "record/run_recorder.h"
#include "run/run_status.h"
#include "shell/order_run.h"
#include "widgets/job_editor.h"
#include "window_fixture.h"

namespace tarkelo::testing {
namespace {

// One piece a pass of one command, after a first command; `a` comes from the article.
const std::string kOrderJob = "M1=a*\r\nLOOP\r\nM2=d*\r\nENDL\r\n";

// The record beside the window's settings: the article K-1 (its first piece checked, a = 7) and
// the orders Z-1 (10 pieces, due first), Z-2 (5) and Z-3 (3, cancelled).
void WriteOrders(const TempDir& folder) {
    RecordStore store;
    ASSERT_TRUE(store.Open(folder.File("Vyroba.sqlite"))) << store.Error();
    Article article;
    article.number = "K-1";
    article.name = "Kabel";
    article.jobText = kOrderJob;
    article.parameters = {{"a", "7"}, {"delka", "120"}};
    article.firstPieceCheck = true;
    ASSERT_TRUE(AddArticle(store.Db(), article));
    const struct {
        const char* number;
        std::int64_t quantity;
        const char* due;
    } orders[] = {{"Z-1", 10, "2026-03-01"}, {"Z-2", 5, "2026-03-02"}, {"Z-3", 3, "2026-03-03"}};
    for (const auto& entry : orders) {
        Order order;
        order.number = entry.number;
        order.article = "K-1";
        order.quantity = entry.quantity;
        order.due = entry.due;
        ASSERT_TRUE(AddOrder(store.Db(), order));
    }
    ASSERT_TRUE(SetOrderState(store.Db(), "Z-3", OrderState::Cancelled));
}

Order RecordedOrder(const TempDir& folder, const std::string& number) {
    RecordDatabase db;
    EXPECT_TRUE(db.Open(folder.File("Vyroba.sqlite"), RecordDatabase::Mode::Read)) << db.Error();
    Result<Order> order = FindOrder(db.Db(), number);
    EXPECT_TRUE(order) << (order ? "" : order.error());
    return order ? *order : Order{};
}

std::vector<ScrapBooking> RecordedScrap(const TempDir& folder, const std::string& number) {
    RecordDatabase db;
    EXPECT_TRUE(db.Open(folder.File("Vyroba.sqlite"), RecordDatabase::Mode::Read)) << db.Error();
    Result<std::vector<ScrapBooking>> bookings = ReadScrapBookings(db.Db(), number);
    return bookings ? *bookings : std::vector<ScrapBooking>{};
}

class Orders : public ::testing::Test {
  protected:
    void SetUp() override {
        WriteOrders(m.folder);
        ASSERT_TRUE(m.Open("M1=1*\r\nLOOP\r\nM1=2*\r\nENDL\r\n"));
        m.form->ShowOrders();
        window = m.form->Orders();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(WaitFor([&] { return window->OrdersTable()->rowCount() == 3; }));
    }
    // The number typed into the scan field as a scanner in keyboard mode types it.
    void Scan(const QString& number) {
        QTest::keyClicks(window->ScanField(), number);
        QTest::keyClick(window->ScanField(), Qt::Key_Return);
    }
    ::testing::AssertionResult Load(const QString& number) {
        Scan(number);
        if (!WaitFor([&] { return window->SelectedOrder() == number.toStdString(); }))
            return ::testing::AssertionFailure() << "not selected: " << Str(number);
        Click(window->LoadButton());
        if (!WaitFor([&] { return m.form->LoadedOrder()->Number() == number.toStdString(); }))
            return ::testing::AssertionFailure()
                   << "not loaded: " << Str(number) << "; " << Str(window->Message()->text());
        return ::testing::AssertionSuccess();
    }
    // A run of the order going past its first piece, checked: ShowAgain then destroys the
    // window as a crash leaves it.
    void CrashDuringARunOf(const QString& number) {
        ASSERT_TRUE(Load(number));
        Click(m.Button("Button4"));
        ASSERT_TRUE(WaitFor([&] { return m.form->Engine().State().Held == HoldReason::FirstPiece; },
                            20000));
        Click(m.Button("Button5"));
        ASSERT_TRUE(WaitFor([&] { return m.form->Engine().Pieces().Get() >= 2; }, 20000));
    }
    std::string FieldText(const char* name) {
        return Str(Control<QLineEdit>(*m.form, name)->text());
    }
    std::string StatusLine() { return Str(m.form->StatusBar().StatusLabel()->PlainText()); }
    Order Recorded(const std::string& number) {
        m.form->Recorder()->Flush();
        return RecordedOrder(m.folder, number);
    }

    SimulatedMachine m;
    OrdersWindow* window = nullptr;
};

TEST_F(Orders, AWholeOrderWithItsFirstPieceHeldScrapAndWhatIsLeft) {
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), window->ScanField());
    ASSERT_TRUE(Load(QStringLiteral("Z-1")));
    // The article's job and fields, the cycles still to make; the order named; nothing started.
    EXPECT_EQ(m.form->Controls().Memo1->Content().CrLfText(), kOrderJob);
    EXPECT_EQ(FieldText("Edit2"), "10");
    EXPECT_EQ(FieldText("Edita"), "7");
    EXPECT_EQ(FieldText("Edit4"), "120");
    EXPECT_TRUE(m.form->windowTitle().contains(QStringLiteral("Z-1")));
    ASSERT_TRUE(WaitFor([&] { return StatusLine().find("Zakazka Z-1") != std::string::npos; }));
    EXPECT_TRUE(m.Button("Button4")->isEnabled());

    Click(m.Button("Button4"));
    ASSERT_TRUE(
        WaitFor([&] { return m.form->Engine().State().Held == HoldReason::FirstPiece; }, 20000));
    EXPECT_EQ(m.form->Engine().State().PassesDone, 1);
    ASSERT_TRUE(WaitFor([&] { return Recorded("Z-1").good == 1; }));
    EXPECT_EQ(Recorded("Z-1").state, OrderState::Running);
    // Held: only polls go out, and the status line says why in red.
    const std::size_t heard = m.simulator->Trace().size();
    ASSERT_TRUE(m.TicksGoOn(10));
    EXPECT_EQ(Str(CommandsHeard(m.simulator->Trace(), heard)), Str(QStringList{}));
    EXPECT_NE(StatusLine().find(HoldText(HoldReason::FirstPiece)), std::string::npos);
    EXPECT_NE(StatusLine().find("Prvni kus: zkontrolujte delku a odizolovani"), std::string::npos);

    // Another order is not loaded while the run goes.
    ASSERT_TRUE(WaitFor([&] {
        Scan(QStringLiteral("Z-2"));
        return window->SelectedOrder() == "Z-2";
    }));
    Click(window->LoadButton());
    ASSERT_TRUE(WaitFor(
        [&] { return Str(window->Message()->text()).find("beh probiha") != std::string::npos; }));
    EXPECT_EQ(m.form->LoadedOrder()->Number(), "Z-1");
    EXPECT_EQ(FieldText("Edit2"), "10");

    // The first piece is wrong: booked as scrap, and the run goes on with "Pauza".
    Click(window->ScrapPieceButton());
    ASSERT_TRUE(WaitFor([&] { return Recorded("Z-1").good == 0; }));
    EXPECT_EQ(Recorded("Z-1").scrap, 1);
    Click(m.Button("Button5"));
    ASSERT_TRUE(WaitFor([&] { return m.Finished(); }, 30000));
    // Ten pieces made, one of them scrap: the order is interrupted with nine, the next one is
    // selected and nothing starts it.
    EXPECT_EQ(Recorded("Z-1").good, 9);
    EXPECT_EQ(Recorded("Z-1").state, OrderState::Interrupted);
    EXPECT_EQ(m.form->LoadedOrder()->Number(), "");
    ASSERT_TRUE(WaitFor([&] { return window->SelectedOrder() == "Z-2"; }));
    EXPECT_TRUE(m.TicksGoOn(5));
    EXPECT_TRUE(m.Finished());
    {
        RecordDatabase db;
        ASSERT_TRUE(db.Open(m.folder.File("Vyroba.sqlite"), RecordDatabase::Mode::Read));
        const std::optional<RunRow> run = LatestRun(db.Db());
        ASSERT_TRUE(run);
        EXPECT_EQ(run->orderNumber, "Z-1");
        EXPECT_EQ(run->article, "K-1");
    }

    // Two more found bad, booked in the dialog with a reason from the list.
    ASSERT_TRUE(WaitFor([&] {
        Scan(QStringLiteral("Z-1"));
        return window->SelectedOrder() == "Z-1";
    }));
    Click(window->BookScrapButton());
    ASSERT_TRUE(WaitFor([&] { return window->ScrapDialog() != nullptr; }));
    EXPECT_FALSE(window->ScrapDialog()->isModal());
    QStringList reasons;
    for (int i = 0; i < window->ScrapReason()->count(); ++i)
        reasons << window->ScrapReason()->itemText(i);
    EXPECT_EQ(Str(reasons), Str(QStringList{"delka", "odizolovani", "poskozena izolace", "jiny"}));
    window->ScrapPieces()->setValue(2);
    window->ScrapReason()->setCurrentIndex(1);
    Click(window->ScrapDialog()->findChild<QPushButton*>(QStringLiteral("ScrapBookButton")));
    ASSERT_TRUE(WaitFor([&] { return Recorded("Z-1").good == 7; }));
    const std::vector<ScrapBooking> scrap = RecordedScrap(m.folder, "Z-1");
    ASSERT_EQ(scrap.size(), 2u);
    EXPECT_EQ(scrap[0].pieces, 1);
    EXPECT_EQ(scrap[0].reason, "delka");
    EXPECT_EQ(scrap[1].pieces, 2);
    EXPECT_EQ(scrap[1].reason, "odizolovani");
    EXPECT_GT(scrap[1].bookedMs, 0);

    // What is left, loaded again: three pieces, the first not held again; then the order is done.
    ASSERT_TRUE(Load(QStringLiteral("Z-1")));
    EXPECT_EQ(FieldText("Edit2"), "3");
    Click(m.Button("Button4"));
    ASSERT_TRUE(WaitFor([&] { return m.Finished(); }, 30000));
    EXPECT_EQ(m.form->Engine().State().PassesDone, 3);
    const Order done = Recorded("Z-1");
    EXPECT_EQ(done.good, 10);
    EXPECT_EQ(done.scrap, 3);
    EXPECT_EQ(done.state, OrderState::Done);
    ASSERT_TRUE(WaitFor([&] {
        return window->OrdersTable()->item(0, 6) != nullptr &&
               Str(window->OrdersTable()->item(0, 6)->text()) == "hotova";
    }));
}

TEST_F(Orders, AScanSelectsItsOrderAndAnUnknownOneIsSaid) {
    // Opened again with Ctrl+K from the editor: the same window, the scan field ready.
    window->close();
    ASSERT_TRUE(Activate(*m.form));
    ASSERT_TRUE(Focus(m.form->Controls().Memo1));
    QTest::keyClick(m.form->Controls().Memo1, Qt::Key_K, Qt::ControlModifier);
    ASSERT_TRUE(WaitFor([&] { return window->isVisible(); }));
    EXPECT_EQ(m.form->Orders(), window);
    EXPECT_EQ(m.form->Controls().Memo1->Text().find('\x0b'), std::string::npos);
    ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == window->ScanField(); }));

    Scan(QStringLiteral("Z-2"));
    ASSERT_TRUE(WaitFor([&] { return window->SelectedOrder() == "Z-2"; }));
    EXPECT_EQ(Str(window->ScanField()->text()), "");  // ready for the next scan
    Scan(QStringLiteral("Z-9"));
    ASSERT_TRUE(WaitFor(
        [&] { return Str(window->Message()->text()) == "Zakazka Z-9 neni v zaznamu vyroby"; }));
    EXPECT_EQ(window->SelectedOrder(), "");
    // A cancelled order is not loaded; the editor keeps its job.
    Scan(QStringLiteral("Z-3"));
    ASSERT_TRUE(WaitFor([&] { return window->SelectedOrder() == "Z-3"; }));
    Click(window->LoadButton());
    ASSERT_TRUE(
        WaitFor([&] { return Str(window->Message()->text()) == "Zakazka Z-3 je zrusena."; }));
    EXPECT_EQ(m.form->LoadedOrder()->Number(), "");
}

TEST_F(Orders, LoadingIsRefusedWhileAJobRuns) {
    // A job of the editor running, no order: the order's job must not replace it mid-run.
    m.form->Adapter().SetFieldText(Field::Edit2, "1000");
    Click(m.Button("Button4"));
    ASSERT_TRUE(WaitFor([&] { return m.form->Engine().State().PassesDone >= 1; }, 20000));
    Scan(QStringLiteral("Z-1"));
    ASSERT_TRUE(WaitFor([&] { return window->SelectedOrder() == "Z-1"; }));
    Click(window->LoadButton());
    ASSERT_TRUE(WaitFor([&] {
        return Str(window->Message()->text()) ==
               "Zakazku nelze nacist, beh probiha: nejdriv STOP nebo konec behu.";
    }));
    EXPECT_EQ(m.form->LoadedOrder()->Number(), "");
    EXPECT_EQ(FieldText("Edit2"), "1000");
    // Esc in the orders window is STOP, and the window stays.
    ASSERT_TRUE(Activate(*window));
    PressKey(Qt::Key_Escape);
    ASSERT_TRUE(WaitFor([&] { return m.simulator->TraceHas("RX", "M123=STOP*"); }));
    ASSERT_TRUE(WaitFor([&] { return m.Finished(); }));
    EXPECT_TRUE(window->isVisible());

    // Stopped, with edits that are in no file: asked as before "Nacist"; "Zrusit" keeps them and
    // loads nothing, "Neukladat" loads the order.
    JobEditor* editor = m.form->Controls().Memo1;
    ASSERT_TRUE(Activate(*m.form));
    ASSERT_TRUE(Focus(editor));
    QTest::keyClick(editor, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(editor, QStringLiteral("M3=3*"));
    const std::string edited = editor->Text();
    for (const char* answer : {"Zrusit", "Neukladat"}) {
        auto asked = std::make_shared<QString>();
        OnNextModal<QMessageBox>([asked, answer](QMessageBox& box) {
            *asked = box.text();
            ClickBoxButton(box, QString::fromLatin1(answer));
        });
        Click(window->LoadButton());
        ASSERT_TRUE(WaitFor([&] { return !asked->isEmpty(); })) << answer;
        EXPECT_EQ(Str(*asked), "Ulozit zmeny?");
        if (std::string(answer) == "Zrusit") {
            ASSERT_TRUE(m.TicksGoOn(3));
            EXPECT_EQ(m.form->LoadedOrder()->Number(), "");
            EXPECT_EQ(editor->Text(), edited);
        }
    }
    ASSERT_TRUE(WaitFor([&] { return m.form->LoadedOrder()->Number() == "Z-1"; }));
    EXPECT_EQ(editor->Text(), kOrderJob);
    EXPECT_FALSE(m.form->windowTitle().endsWith(QStringLiteral(" *")));
}

TEST_F(Orders, AContinuedRunIsMadeForTheOrderOfTheInterruptedOne) {
    CrashDuringARunOf(QStringLiteral("Z-2"));
    // The next window finds the order's job in no file, takes it from the article of the
    // record's last run and continues that run for the order; no first-piece hold again.
    OnNextModal<QMessageBox>([](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Return); });
    ASSERT_TRUE(m.ShowAgain());
    ASSERT_TRUE(WaitFor([&] { return m.form->Engine().State().Held == HoldReason::Continuation; }));
    EXPECT_EQ(m.form->LoadedOrder()->Number(), "Z-2");
    EXPECT_EQ(m.form->Controls().Memo1->Content().CrLfText(), kOrderJob);
    ASSERT_TRUE(WaitFor([&] { return m.form->ComPort().Connected(); }, 10000));
    Click(m.Button("Button5"));
    ASSERT_TRUE(WaitFor([&] { return m.Finished(); }, 30000));
    const Order done = Recorded("Z-2");
    EXPECT_EQ(done.good, 5);
    EXPECT_EQ(done.state, OrderState::Done);
    RecordDatabase db;
    ASSERT_TRUE(db.Open(m.folder.File("Vyroba.sqlite"), RecordDatabase::Mode::Read));
    const std::optional<RunRow> run = LatestRun(db.Db());
    ASSERT_TRUE(run);
    EXPECT_EQ(run->orderNumber, "Z-2");
    EXPECT_EQ(run->ending, RunEnding::Finished);
}

TEST_F(Orders, AContinuationDeclinedLeavesNoOrderLoaded) {
    CrashDuringARunOf(QStringLiteral("Z-2"));
    OnNextModal<QMessageBox>([](QMessageBox& box) {
        OnNextModal<QMessageBox>([](QMessageBox& sure) { ClickBoxButton(sure, "Ano"); });
        ClickBoxButton(box, "Zahodit");
    });
    ASSERT_TRUE(m.ShowAgain());
    ASSERT_TRUE(WaitFor([&] { return m.form->LoadedOrder() != nullptr; }));
    ASSERT_TRUE(m.TicksGoOn(3));
    EXPECT_EQ(m.form->LoadedOrder()->Number(), "");
    EXPECT_FALSE(m.form->windowTitle().contains(QStringLiteral("zakazka")));
    EXPECT_EQ(StatusLine().find("Zakazka"), std::string::npos);
}

TEST(OrderAtStartUp, TheOrderOptionLoadsItNotStarted) {
    TempDir folder;
    WriteOrders(folder);
    folder.Write(QStringLiteral("Setup.ini"), "[Nastaveni]\nInterval=20\n");
    auto form = MakeForm(folder, "Z-2");
    form->show();
    ASSERT_TRUE(WaitFor([&] { return form->LoadedOrder() != nullptr; }));
    EXPECT_EQ(form->LoadedOrder()->Number(), "Z-2");
    EXPECT_EQ(Str(Control<QLineEdit>(*form, "Edit2")->text()), "5");
    EXPECT_TRUE(form->windowTitle().contains(QStringLiteral("zakazka Z-2")));
    EXPECT_TRUE(form->Adapter().StartEnabled());
}

TEST_F(Orders, WithoutAJournalToContinueTheJobFileStaysInTheEditor) {
    CrashDuringARunOf(QStringLiteral("Z-2"));
    // The record's last run did not end, but there is no journal to continue it from. The
    // window goes first: its journal writes still queued on its disk worker would make the file
    // again after its removal.
    m.ticks.reset();
    m.form.reset();
    ASSERT_TRUE(QFile::remove(m.folder.Path(QStringLiteral("Setup.ini.beh"))));
    ASSERT_TRUE(m.ShowAgain());
    ASSERT_TRUE(WaitFor([&] { return m.form->LoadedOrder() != nullptr; }));
    EXPECT_EQ(m.form->LoadedOrder()->Number(), "");
    EXPECT_EQ(m.form->Controls().Memo1->Text(), "M1=1*\r\nLOOP\r\nM1=2*\r\nENDL\r\n");
    EXPECT_FALSE(m.form->windowTitle().endsWith(QStringLiteral(" *")));
}

}  // namespace
}  // namespace tarkelo::testing
