// "Zmenit" against a running window and what the status line says about a port that stays
// closed: tarkelo-sim on pseudo-terminals, the window's own tick driven by hand.
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <memory>

#include "port/com_port.h"
#include "widgets/status_bar.h"
#include "window_fixture.h"

namespace tarkelo::testing {
namespace {

// "Zmenit" taken in by the tick while it lets waiting events run: the dialog-free rename still
// runs after the tick, but from that moment no frame goes to the old device, not even the one
// the rest of that tick would have written.
TEST(PortChange, ZmenitDuringATickSendsNothingMoreToTheOldPort) {
    SimulatedMachine machine;
    ASSERT_TRUE(machine.Open(kThreeLines));
    TForm1& form = *machine.form;
    Simulator next(machine.folder.File("next"), {}, machine.folder.File("trace-next.txt"));
    ASSERT_TRUE(next.Start());
    ASSERT_TRUE(machine.TicksGoOn());

    Control<QTimer>(form, "Timer2")->stop();  // only the tick below runs
    Control<QLineEdit>(form, "Edit1")->setText(QString::fromStdString(next.LinkPath()));
    WaitFor([] { return false; }, 300);  // the last tick's poll reaches the old trace
    const std::size_t heardBefore = machine.simulator->HeardBytes();

    QMetaObject::invokeMethod(Control<QPushButton>(form, "Button1"), "click", Qt::QueuedConnection);
    form.Timer2Timer();  // takes in the click at its step 3, then would write a poll
    EXPECT_FALSE(form.ComPort().Connected()) << "the old port was still open after the tick";
    ASSERT_TRUE(WaitFor([&] { return form.ComPort().Port() == "COM" + next.LinkPath(); }));
    EXPECT_TRUE(form.ComPort().Connected());

    Control<QTimer>(form, "Timer2")->start();
    EXPECT_TRUE(WaitFor([&] { return next.HeardBytes() > 0; }));
    WaitFor([] { return false; }, 300);
    EXPECT_EQ(machine.simulator->HeardBytes(), heardBefore);
}

// A first start without a port setting opens nothing and the status line asks for a port.
TEST(PortChange, WithoutAPortSettingTheStatusLineAsksForOne) {
    TempDir folder;
    folder.Write(QStringLiteral("Setup.ini"), "[Nastaveni]\nInterval=20\n");
    auto form = MakeForm(folder);
    form->show();
    const QString asked = QStringLiteral("Zadejte port a stisknete Zmenit");
    EXPECT_TRUE(
        WaitFor([&] { return form->StatusBar().StatusLabel()->PlainText().contains(asked); }, 5000))
        << Str(form->StatusBar().StatusLabel()->PlainText());
    EXPECT_FALSE(form->ComPort().Connected());
    EXPECT_EQ(form->ComPort().Port(), "");
}

}  // namespace
}  // namespace tarkelo::testing
