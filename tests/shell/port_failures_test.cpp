// The serial link failing under a running window, as operators met it: tarkelo-sim on a
// pseudo-terminal that goes away and comes back, a failure raised inside the receive event.
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "acting_user.h"
#include "log/communication_log.h"
#include "port/com_port.h"
#include "port/serial_lock.h"
#include "raw_pty.h"
#include "run/run_events.h"
#include "shell/error_box.h"
#include "widgets/running_list.h"
#include "widgets/status_bar.h"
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
    QString textWhenBack;
    bool secondWriteFailed = false;
    QString secondText;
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
        textWhenBack = box.text();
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
        // The second loss failed a write after the port was back: a box of its own follows.
        OnNextModalBetweenTicks<QMessageBox>(*machine.ticks, [&](QMessageBox& second) {
            secondText = second.text();
            QTest::mouseClick(second.button(QMessageBox::Ok), Qt::LeftButton);
        });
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
    const std::string failed = std::string(kWriteFailedText) + ": " + machine.folder.File("link") +
                               ": Input/output error (errno 5)";
    EXPECT_EQ(Str(text), failed);
    EXPECT_EQ(Str(textWhenBack), failed + "\n" + PortBackText(machine.folder.File("link")));
    EXPECT_TRUE(polledWhileHeld) << "the polls did not go on while the box was up";
    EXPECT_FALSE(commandWhileHeld) << "the held command went out with no press";
    EXPECT_EQ(heldStatus, "Drzeno");
    EXPECT_TRUE(secondWriteFailed);
    EXPECT_EQ(mostBoxes, 1);

    // The controller comes back once more; "Pauza" goes on from the command that failed.
    ASSERT_TRUE(WaitFor([&] { return !ErrorBoxShown(); }));
    EXPECT_EQ(Str(secondText), failed);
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

// Does `action` once, right after the tick has written `command`.
struct AfterWriting final : RunEvents {
    explicit AfterWriting(std::string command) : command(std::move(command)) {}
    void CommandWritten(std::string_view written) override {
        if (written == command && action)
            std::exchange(action, nullptr)();
    }
    std::string command;
    std::function<void()> action;
};

TEST(PortFailures, ALineChosenAgainWhileHeldIsSentAgainFirst) {
    // The controller goes away right after the second line was written: it may never have
    // arrived. Declared before the window, whose engine tells it of the run to its end.
    AfterWriting pull("M1=2*");
    SimulatedMachine machine;
    pull.action = [&machine] { machine.simulator->Stop(); };
    ASSERT_TRUE(machine.Open(kThreeLines));
    TForm1& form = *machine.form;
    form.Engine().AddListener(pull);
    ASSERT_TRUE(machine.TicksGoOn());
    // A failed write of the next poll, if that is how the loss is found, shows its box.
    const std::shared_ptr<BoxSeen> box = ExpectBox();
    Click(machine.Button("Button4"));
    ASSERT_TRUE(WaitFor([&] { return !form.ComPort().Connected(); }, 20000));
    ASSERT_EQ(form.Engine().State().Held, HoldReason::LinkLost);
    ASSERT_EQ(form.Adapter().Selection(), 1);

    Simulator back(machine.folder.File("link"), QStringList{}, machine.folder.File("back.txt"));
    ASSERT_TRUE(back.Start());
    ASSERT_TRUE(WaitFor([&] { return form.ComPort().Connected() && !ErrorBoxShown(); }, 20000));
    ASSERT_TRUE(machine.TicksGoOn());
    EXPECT_FALSE(back.TraceHas("RX", "M1="));

    // The operator chooses the line that is selected already: its command is what "Pauza" sends.
    auto* list = Control<RunningListView>(form, "ListBox1");
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualRect(list->model()->index(1, 0)).center());
    form.UpdateStatus();
    const QString status = form.StatusBar().StatusLabel()->PlainText();
    EXPECT_TRUE(status.contains(QStringLiteral(" | dalsi: M1=2*"))) << Str(status);
    EXPECT_EQ(form.Engine().State().Held, HoldReason::LinkLost);
    Click(machine.Button("Button5"));
    ASSERT_TRUE(WaitFor([&] { return machine.Finished(); }, 20000));
    EXPECT_EQ(Str(machine.Commands()), "M1=1*|M1=2*|M1=2*|M1=3*");
    EXPECT_TRUE(back.TraceHas("RX", "M1=2*"));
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
                throw EComPort(kReadFailedText, form.ComPort().Port(), EIO);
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
    EXPECT_FALSE(box->seen) << Str(box->text);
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

// What "Zmenit" to `device` shows, as `user`: the box's text, and the status line while the box
// is up once it holds `notice` (the reconnect keeps failing behind the box).
struct Refusal {
    std::string box;
    std::string status;
};
Refusal ZmenitTo(SimulatedMachine& machine, const std::string& device, const std::string& notice,
                 RunAs user = RunAs::Self) {
    TForm1& form = *machine.form;
    auto* field = Control<QLineEdit>(form, "Edit1");
    field->setText(QString::fromStdString(device));
    std::optional<ActingUser> acting;
    Refusal seen;
    OnNextModalBetweenTicks<QMessageBox>(*machine.ticks, [&](QMessageBox& box) {
        seen.box = Str(box.text());
        const auto status = [&] { return Str(form.StatusBar().StatusLabel()->PlainText()); };
        WaitFor([&] { return status().find(notice) != std::string::npos; }, 3000);
        seen.status = status();
        acting.reset();  // the settings are stored by this test's own user
        QTest::mouseClick(box.button(QMessageBox::Ok), Qt::LeftButton);
    });
    acting.emplace(user);
    Click(machine.Button("Button1"));
    EXPECT_TRUE(WaitFor([&] { return !seen.box.empty(); }, 10000)) << device;
    return seen;
}

// A process of its own that opens `device` and holds an exclusive lock on it until killed.
class LockingProcess {
  public:
    explicit LockingProcess(const std::string& device) {
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY);
            if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0)
                ::_exit(1);
            [[maybe_unused]] const ssize_t told = ::write(ready[1], "h", 1);
            for (;;) ::pause();
        }
        ::close(ready[1]);
        char held = 0;
        held_ = pid_ > 0 && ::read(ready[0], &held, 1) == 1;
        ::close(ready[0]);
    }
    ~LockingProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    bool Held() const { return held_; }
    pid_t Pid() const { return pid_; }

  private:
    pid_t pid_ = -1;
    bool held_ = false;
};

std::string GroupOf(const std::string& path) {
    struct stat info {};
    const group* owner = ::stat(path.c_str(), &info) == 0 ? ::getgrgid(info.st_gid) : nullptr;
    return owner != nullptr ? owner->gr_name : "?";
}

std::string OwnerOf(const std::string& path) {
    struct stat info {};
    const passwd* owner = ::stat(path.c_str(), &info) == 0 ? ::getpwuid(info.st_uid) : nullptr;
    return owner != nullptr ? owner->pw_name : "?";
}

// "Zmenit" to a port that does not open names it and the reason below the design's text, and the
// status line says the same in one line while the reconnect keeps failing.
TEST(PortFailures, APortThatDoesNotOpenIsNamedWithTheReason) {
    SimulatedMachine machine;
    ASSERT_TRUE(machine.Open());
    const std::string opening = "Nelze otevrit COM port.\n";

    const std::string missing = machine.folder.File("no-adapter");
    Refusal refusal = ZmenitTo(machine, missing, "Port " + missing);
    const std::string gone = "Port " + missing + ": zarizeni neexistuje";
    EXPECT_EQ(refusal.box, opening + gone);
    EXPECT_NE(refusal.status.find(gone), std::string::npos) << refusal.status;

    // A terminal that no lock file names: another user's program killed on a terminal of the same
    // number leaves one that keeps the port closed for a reason of its own (its cases are in
    // tests/port). The terminals passed over stay open, so the next one has another number.
    std::vector<std::unique_ptr<RawPty>> terminals;
    do {
        terminals.push_back(std::make_unique<RawPty>());
        ASSERT_TRUE(terminals.back()->Ok());
    } while (SerialLockHolder(terminals.back()->DevicePath()) != 0 && terminals.size() < 64);
    const std::string device = terminals.back()->DevicePath();
    ASSERT_EQ(SerialLockHolder(device), 0) << "every terminal is named by a lock file";
    {
        LockingProcess other(device);
        ASSERT_TRUE(other.Held());
        const std::string busy = "Port " + device + ": obsazen jinym programem (PID " +
                                 std::to_string(other.Pid()) + ")";
        refusal = ZmenitTo(machine, device, busy);
        EXPECT_EQ(refusal.box, opening + busy);
        EXPECT_NE(refusal.status.find(busy), std::string::npos) << refusal.status;
    }

    // The terminal is its owner's alone (group write only): "nobody" may not open it, and when
    // the tests run unprivileged the owner takes its own rights away.
    const bool root = ::geteuid() == 0;
    ASSERT_EQ(::chmod(device.c_str(), root ? 0620 : 0), 0);
    const std::string denied = "Port " + device + ": chybi opravneni";
    const std::string group = GroupOf(device);
    refusal = ZmenitTo(machine, device, denied, RunAs::Nobody);
    // Its group may not read it, so joining the group is no advice.
    EXPECT_EQ(refusal.box, opening + denied + "\n" + device + ": zarizeni patri jen uzivateli " +
                               OwnerOf(device) + ", skupina " + group + " ho otevrit nesmi.");
    EXPECT_EQ(refusal.box.find("usermod"), std::string::npos);
    // Nor does the status line name the group.
    EXPECT_NE(refusal.status.find(denied), std::string::npos) << refusal.status;
    EXPECT_EQ(refusal.status.find("(skupina"), std::string::npos) << refusal.status;
    ::chmod(device.c_str(), 0620);
}

}  // namespace
}  // namespace tarkelo::testing
