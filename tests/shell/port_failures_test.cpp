// The serial link failing under a running window, as operators met it: tarkelo-sim on a
// pseudo-terminal that goes away and comes back, a failure raised inside the receive event.
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "log/communication_log.h"
#include "port/com_port.h"
#include "shell/error_box.h"
#include "window_fixture.h"

namespace tarkelo::testing {
namespace {

// Runs an action inside the next tick of the window's own timer, after the tick has taken in the
// waiting events and before it writes: posted when the timer falls due, ahead of its handler.
class InNextTick : public QObject {
  public:
    explicit InNextTick(QTimer& timer) { timer.installEventFilter(this); }
    void Arm(std::function<void()> action) { action_ = std::move(action); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Timer && action_)
            QTimer::singleShot(0, this, std::exchange(action_, nullptr));
        return false;
    }

  private:
    std::function<void()> action_;
};

TEST(PortFailures, AFailedWriteOpensItsBoxAfterTheTickAndTheRunIsHeldUntilPauza) {
    SimulatedMachine machine;
    ASSERT_TRUE(machine.Open(kThreeLines));
    TForm1& form = *machine.form;
    ASSERT_TRUE(machine.TicksGoOn());
    auto* timer = Control<QTimer>(form, "Timer2");
    InNextTick inNextTick(*timer);

    // Error boxes on screen at once, counted from outside; a second one is closed at once so that
    // it cannot hold the test.
    int mostBoxes = 0;
    QTimer census;
    census.setInterval(2);
    QObject::connect(&census, &QTimer::timeout, [&] {
        int shown = 0;
        for (QWidget* widget : QApplication::topLevelWidgets())
            shown += widget->isVisible() && widget->objectName() == QStringLiteral("ErrorBox");
        mostBoxes = std::max(mostBoxes, shown);
        if (shown > 1)
            QApplication::activeModalWidget()->close();
    });
    census.start();

    // Connected after the window's own handler, so it runs once that tick has returned.
    enum class Tick { Before, Failing, Returned } failingTick = Tick::Before;
    QObject::connect(timer, &QTimer::timeout, &form, [&] {
        if (failingTick == Tick::Failing)
            failingTick = Tick::Returned;
    });

    bool boxAfterTick = false;
    int motor = 0;  // PollMotor and the polls logged when the second failing tick began
    qsizetype polls = 0;
    QString text;
    bool polledWhileHeld = false;
    bool commandWhileHeld = true;
    std::string heldStatus;
    bool secondWriteFailed = false;
    std::unique_ptr<Simulator> back;
    OnNextModalBetweenTicks<QMessageBox>(*machine.ticks, [&](QMessageBox& box) {
        boxAfterTick = failingTick == Tick::Returned;
        text = box.text();
        // The controller comes back while the box waits: the port opens again and the polls go
        // on, but the command that failed waits for the operator.
        back = std::make_unique<Simulator>(machine.folder.File("link"), QStringList{},
                                           machine.folder.File("trace-back.txt"));
        EXPECT_TRUE(back->Start());
        const qsizetype pollsBefore = machine.Polls();
        polledWhileHeld = WaitFor([&] { return machine.Polls() >= pollsBefore + 6; }, 20000);
        commandWhileHeld = back->TraceHas("RX", "M1=1*");
        heldStatus = form.Engine().StatusFields(true).front().text;
        // It goes away again: that tick's poll fails too (its motor moves on, nothing reaches
        // the log), and its box is not stacked on this one.
        inNextTick.Arm([&] {
            motor = form.Engine().Link().PollMotor;
            polls = machine.Polls();
            back->Stop();
        });
        EXPECT_TRUE(WaitFor([&] { return !form.ComPort().Connected(); }, 20000));
        secondWriteFailed =
            motor != 0 && form.Engine().Link().PollMotor != motor && machine.Polls() == polls;
        QTest::mouseClick(box.button(QMessageBox::Ok), Qt::LeftButton);
    });

    // The operator presses "Start", and the controller goes away in the tick that sends the
    // first line.
    inNextTick.Arm([&] {
        failingTick = Tick::Failing;
        Click(machine.Button("Button4"));
        machine.simulator->Stop();
    });
    ASSERT_TRUE(WaitFor([&] { return !text.isEmpty(); }, 60000));

    EXPECT_TRUE(boxAfterTick) << "the box opened inside the tick";
    EXPECT_EQ(text.toStdString(),
              std::string(kWriteFailedText) + " (win error code: " + std::to_string(EIO) + ")");
    EXPECT_TRUE(polledWhileHeld) << "the polls did not go on while the box was up";
    EXPECT_FALSE(commandWhileHeld) << "the held command went out with no press";
    EXPECT_EQ(heldStatus, "Drzeno");
    EXPECT_TRUE(secondWriteFailed);
    EXPECT_EQ(mostBoxes, 1);

    // The controller comes back once more; "Pauza" goes on from the command that failed.
    ASSERT_TRUE(WaitFor([&] { return !ErrorBoxShown(); }));
    Simulator third(machine.folder.File("link"), QStringList{},
                    machine.folder.File("trace-third.txt"));
    ASSERT_TRUE(third.Start());
    ASSERT_TRUE(WaitFor([&] { return form.ComPort().Connected(); }, 20000));
    ASSERT_TRUE(machine.TicksGoOn());
    EXPECT_FALSE(third.TraceHas("RX", "M1=1*"));
    Click(machine.Button("Button5"));
    EXPECT_TRUE(WaitFor([&] { return machine.Finished(); }, 20000));
    EXPECT_EQ(Str(machine.Commands()), "M1=1*|M1=2*|M1=3*");
}

TEST(PortFailures, AFailureInAReceiveEventShowsNoBoxAndEndsReceivingUntilThePortReopens) {
    SimulatedMachine machine;
    ASSERT_TRUE(machine.Open());
    TForm1& form = *machine.form;
    ASSERT_TRUE(WaitFor([&] { return form.Engine().Link().MotorStates.AllOK(); }));
    auto box = ExpectBox();  // a box would be recorded and closed

    // The failure comes from inside the window's receive event, where the reply reaches the log.
    int failures = 0;
    QObject::connect(
        &form.Log(), &QAbstractItemModel::rowsInserted, &form,
        [&](const QModelIndex&, int first, int) {
            if (failures == 0 && form.Log().Line(std::size_t(first)).starts_with(">  ")) {
                ++failures;
                throw EComPort(std::string(kReadFailedText), EIO);
            }
        });
    ASSERT_TRUE(WaitFor([&] { return failures == 1; }));
    const qsizetype replies = machine.Replies();

    // The polls go on and the controller answers them, but no reply is taken in.
    ASSERT_TRUE(machine.TicksGoOn(6));
    EXPECT_EQ(machine.Replies(), replies);
    for (int motor = 1; motor <= 3; ++motor)
        EXPECT_EQ(MotorStatusName(form.Engine().Link().MotorStates[motor]),
                  MotorStatusName(MotorStatus::TimeOut))
            << motor;
    EXPECT_FALSE(box->seen);

    // "Zmenit" opens the port again: replies are taken in again.
    auto* port = Control<QLineEdit>(form, "Edit1");
    QTest::keyClick(port, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(port, QString::fromStdString(machine.simulator->LinkPath()));
    Click(machine.Button("Button1"));
    EXPECT_TRUE(WaitFor(
        [&] { return machine.Replies() > replies && form.Engine().Link().MotorStates.AllOK(); },
        10000));
    EXPECT_EQ(failures, 1);
    EXPECT_FALSE(box->seen);
}
TEST(PortFailures, StartOnAClosedPortIsHeldUntilPauzaOnceThePortOpens) {
    SimulatedMachine machine;
    ASSERT_TRUE(machine.OpenBeforeController(kThreeLines));
    TForm1& form = *machine.form;
    Click(machine.Button("Button4"));
    EXPECT_EQ(form.Engine().StatusFields(false).front().text, "Drzeno");

    // The controller appears: the port opens and the motors are polled, and the first line waits.
    ASSERT_TRUE(machine.simulator->Start());
    ASSERT_TRUE(WaitFor([&] { return form.ComPort().Connected(); }, 10000));
    ASSERT_TRUE(machine.TicksGoOn(6));
    EXPECT_FALSE(machine.simulator->TraceHas("RX", "M1=1*"));
    EXPECT_TRUE(machine.Commands().isEmpty()) << Str(machine.Commands());
    const std::vector<StatusField> held = form.Engine().StatusFields(true);
    EXPECT_EQ(held.front().text, "Drzeno");
    EXPECT_EQ(held.back(), (StatusField{"Port byl zavreny, dal tlacitkem Pauza", true}));

    Click(machine.Button("Button5"));  // "Pauza" goes on
    ASSERT_TRUE(WaitFor([&] { return machine.Finished(); }, 20000));
    EXPECT_EQ(Str(machine.Commands()), "M1=1*|M1=2*|M1=3*");
}

}  // namespace
}  // namespace tarkelo::testing
