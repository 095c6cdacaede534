// Faults operators met, each shown the way they met it: real clicks and keys on the offscreen
// window, real files, tarkelo-sim on a pseudo-terminal that goes away and comes back.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractItemView>
#include <QCheckBox>
#include <QCompleter>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "log/communication_log.h"
#include "port/com_port.h"
#include "port/port_choices.h"
#include "shell/error_box.h"
#include "widgets/job_editor.h"
#include "widgets/port_field.h"
#include "window_fixture.h"

namespace tarkelo::testing {
namespace {

// Keys go where the operator's go: to an open popup first, else to the focused control of the
// active window, else to the window itself.
void PressKey(Qt::Key key) {
    QTest::keyClick(static_cast<QWidget*>(nullptr), key);
}
void TypeText(const QString& text) {
    QTest::keyClicks(static_cast<QWidget*>(nullptr), text);
}
// A click through the window at the control's place, where a popup left open would take it.
void ClickThroughWindow(QWidget* widget) {
    ASSERT_NE(widget, nullptr);
    QWidget* window = widget->window();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                      widget->mapTo(window, widget->rect().center()));
}

// Texts compared as std::string, so that a failure prints them readably.
std::string Str(const QString& text) {
    return text.toStdString();
}
std::string Str(const QStringList& texts) {
    return texts.join(u'|').toStdString();
}

// Makes the window the one that takes the keys. (A dialog counts as active while its parent
// still has the focus, and keys sent to that parent are dropped: it is blocked by the dialog.)
::testing::AssertionResult Activate(QWidget& window) {
    QApplication::setActiveWindow(&window);
    if (!WaitFor([&] { return QGuiApplication::focusWindow() == window.windowHandle(); }))
        return ::testing::AssertionFailure() << window.objectName().toStdString() << " not active";
    return ::testing::AssertionSuccess();
}

// Whether the window's tick is under way. The tick lets waiting events run, the test's own timers
// among them: a modal handler of the test that waited inside it would hold the ticks.
class TickWatch : public QObject {
  public:
    explicit TickWatch(TForm1& form) {
        auto* timer = Control<QTimer>(form, "Timer2");
        timer->installEventFilter(this);
        // Connected after the window's own handler: runs once the tick has returned.
        connect(timer, &QTimer::timeout, this, [this] { inTick_ = false; });
    }
    bool InTick() const { return inTick_; }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Timer)
            inTick_ = true;
        return false;
    }

  private:
    bool inTick_ = false;
};

// OnNextModal, with `action` run between ticks; after `patience` tries (some seconds) it runs
// inside one, so that a modal widget that only ever shows inside a tick cannot hold the test.
template <class W>
void OnNextModalBetweenTicks(const TickWatch& ticks, std::function<void(W&)> action,
                             int patience = 500) {
    OnNextModal<W>([&ticks, action, patience](W& modal) {
        if (ticks.InTick() && patience > 0)
            OnNextModalBetweenTicks<W>(ticks, action, patience - 1);
        else
            action(modal);
    });
}

// A window on tarkelo-sim, ticking every 20 ms and logging everything on the line.
class SimulatedMachine {
  public:
    ::testing::AssertionResult Open(const QByteArray& job = {}, QStringList simulatorOptions = {}) {
        simulator = std::make_unique<Simulator>(folder.File("link"), std::move(simulatorOptions),
                                                folder.File("trace.txt"));
        if (auto started = simulator->Start(); !started)
            return started;
        folder.Write(QStringLiteral("job.txt"), job);
        folder.Write(
            QStringLiteral("Setup.ini"),
            "[Serial]\nCom=" + QByteArray(simulator->PortName().c_str()) +
                "\n[Program]\nJmenoProgramu=" + folder.Path(QStringLiteral("job.txt")).toUtf8() +
                "\n[Nastaveni]\nInterval=20\n");
        form = MakeForm(folder);
        ticks = std::make_unique<TickWatch>(*form);
        form->show();
        if (auto active = Activate(*form); !active)
            return active;
        Click(Control<QCheckBox>(*form, "CheckBox1"));  // "Ukaz komunikaci"
        Click(Control<QCheckBox>(*form, "CheckBox2"));  // polls and replies too
        if (!WaitFor([&] { return form->ComPort().Connected(); }, 10000))
            return ::testing::AssertionFailure() << "the port did not open";
        return ::testing::AssertionSuccess();
    }

    QPushButton* Button(const char* name) { return Control<QPushButton>(*form, name); }

    // The log's lines: commands and polls after "> ", replies after ">" and more blanks.
    QStringList Commands() const { return Lines(Kind::Command); }
    qsizetype Polls() const { return Lines(Kind::Poll).size(); }
    qsizetype Replies() const { return Lines(Kind::Reply).size(); }

    // Whether `count` more polls go out: the ticks go on.
    bool TicksGoOn(int count = 3) {
        const qsizetype before = Polls();
        return WaitFor([&] { return Polls() >= before + count; }, 20000);
    }
    bool Finished() const { return form->StartEnabled() && form->Selection() == -1; }

    TempDir folder;
    std::unique_ptr<Simulator> simulator;
    std::unique_ptr<TForm1> form;
    std::unique_ptr<TickWatch> ticks;

  private:
    enum class Kind { Command, Poll, Reply };
    QStringList Lines(Kind kind) const {
        QStringList lines;
        for (std::size_t i = 0; i < form->Log().LineCount(); ++i) {
            const QString line = QString::fromLatin1(form->Log().Line(i));
            const Kind is = line.startsWith(QStringLiteral(">  ")) ? Kind::Reply
                            : line.endsWith(QStringLiteral("?*"))  ? Kind::Poll
                                                                   : Kind::Command;
            if (is == kind)
                lines << line.mid(2);
        }
        return lines;
    }
};

const QByteArray kThreeLines = "M1=1*\r\nM1=2*\r\nM1=3*\r\n";

// ---- A write that fails during a run ----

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

TEST(OperatorMends, AFailedWriteOpensItsBoxAfterTheTickAndTheRunGoesOnUnderIt) {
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
    bool commandWentOut = false;
    bool runFinished = false;
    bool secondWriteFailed = false;
    std::unique_ptr<Simulator> back;
    OnNextModalBetweenTicks<QMessageBox>(*machine.ticks, [&](QMessageBox& box) {
        boxAfterTick = failingTick == Tick::Returned;
        text = box.text();
        // The controller comes back while the box waits: the port opens again, the command
        // that failed goes out and the run goes on to its end.
        back = std::make_unique<Simulator>(machine.folder.File("link"), QStringList{},
                                           machine.folder.File("trace-back.txt"));
        EXPECT_TRUE(back->Start());
        commandWentOut = WaitFor([&] { return back->TraceHas("RX", "M1=1*"); }, 20000);
        runFinished = WaitFor([&] { return machine.Finished(); }, 20000);
        // It goes away again: that tick's poll fails too (its motor moves on, nothing reaches
        // the log), and its box is not stacked on this one.
        inNextTick.Arm([&] {
            motor = form.Link().PollMotor;
            polls = machine.Polls();
            back->Stop();
        });
        EXPECT_TRUE(WaitFor([&] { return !form.ComPort().Connected(); }, 20000));
        secondWriteFailed =
            motor != 0 && form.Link().PollMotor != motor && machine.Polls() == polls;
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
    EXPECT_TRUE(commandWentOut) << "the pending command did not go out while the box was up";
    EXPECT_TRUE(runFinished) << "the run stood still while the box was up";
    EXPECT_TRUE(secondWriteFailed);
    EXPECT_EQ(mostBoxes, 1);
    EXPECT_EQ(Str(machine.Commands()), "M1=1*|M1=2*|M1=3*");
}

// ---- Keyboard focus after a run button is disabled ----

struct RunState {
    QStringList sent;
    bool startEnabled;
    bool pauseEnabled;
    bool paused;
    int selection;
    bool operator==(const RunState&) const = default;
};
void PrintTo(const RunState& s, std::ostream* os) {
    *os << "sent [" << s.sent.join(u' ').toStdString() << "], Start "
        << (s.startEnabled ? "on" : "off") << ", Pauza " << (s.pauseEnabled ? "on" : "off")
        << (s.paused ? ", paused" : "") << ", line " << s.selection;
}

TEST(OperatorMends, SpaceAndEnterAfterARunButtonWentOffPressNothingElse) {
    struct Case {
        const char* what;
        QStringList simulatorOptions;
        std::vector<const char*> clicks;
        bool runToEnd;
        QStringList sentBySpace;  // what pressing the focused button again sends
    };
    const Case cases[] = {
        // Start goes off under the mouse; next in the tab order is "Restart".
        {"Start", {"--silent"}, {"Button4"}, false, {}},
        // Start again while paused; next in the tab order is "Pauza", which would resume.
        {"Start while paused", {"--silent"}, {"Button4", "Button5", "Button4"}, false, {}},
        // Pauza clicked twice keeps the focus until the run ends and turns it off.
        {"the end of a run", {}, {"Button4", "Button5", "Button5"}, true, {}},
        // STOP turns Pauza off, but STOP has the focus and stays on: Space presses it again.
        {"STOP", {"--silent"}, {"Button4", "Button5", "Button7"}, false, {"M123=STOP*"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SimulatedMachine machine;
        ASSERT_TRUE(machine.Open(kThreeLines, c.simulatorOptions));
        TForm1& form = *machine.form;
        auto state = [&] {
            return RunState{machine.Commands(), form.StartEnabled(), form.PauseEnabled(),
                            form.RunState().Paused, form.Selection()};
        };
        for (const char* name : c.clicks) Click(machine.Button(name));
        if (c.runToEnd) {
            ASSERT_TRUE(WaitFor([&] { return machine.Finished(); }, 20000));
        }
        ASSERT_TRUE(WaitFor([&] { return form.Link().PendingCommand.empty(); }));
        ASSERT_TRUE(machine.TicksGoOn());
        RunState expected = state();
        expected.sent += c.sentBySpace;

        PressKey(Qt::Key_Space);
        PressKey(Qt::Key_Return);
        PressKey(Qt::Key_Enter);
        ASSERT_TRUE(machine.TicksGoOn(6));
        EXPECT_EQ(state(), expected);
    }
}

// ---- The decimal mark of K1 ----

TEST(OperatorMends, K1ReadsAndShowsWithEitherDecimalMark) {
    struct Case {
        const char* what;
        char separator;
        QByteArray settings;  // empty: no Setup.ini yet
        QString typedK1;      // typed into K1 before "Start"; empty: nothing typed
        std::string k1;
        std::string c;
    };
    const Case cases[] = {
        {"first start, decimal point", '.', {}, {}, "1.33", "133"},
        {"first start, decimal comma", ',', {}, {}, "1,33", "133"},
        {"a file written under a comma, read under a point",
         '.',
         "[Parametry]\r\nK1=1,33\r\n",
         {},
         "1.33",
         "133"},
        {"a point typed under a comma", ',', {}, "1.33", "1,33", "133"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir folder;
        if (!c.settings.isEmpty())
            folder.Write(QStringLiteral("Setup.ini"), c.settings);
        FormOptions options;
        const std::string settings = folder.File("Setup.ini");
        options.settingsPath = [settings] { return settings; };
        options.numberFormat.decimalSeparator = c.separator;
        options.dotsPerInch = 96;
        TForm1 form(options);
        form.show();
        auto* k1 = Control<QLineEdit>(form, "Edit6");
        if (!c.typedK1.isEmpty()) {
            QTest::keyClick(k1, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(k1, c.typedK1);
            Click(Control<QPushButton>(form, "Button4"));
        }
        EXPECT_EQ(Str(k1->text()), c.k1);
        EXPECT_EQ(Str(Control<QLineEdit>(form, "Editc")->text()), c.c);

        ASSERT_TRUE(form.close());
        const QByteArray written = folder.Read(QStringLiteral("Setup.ini"));
        EXPECT_NE(written.toStdString().find("\r\nK1=" + c.k1 + "\r\n"), std::string::npos)
            << written.toStdString();
    }
}

// ---- Job files that are no regular files ----

// Answers the next file dialog as the operator does: types the path into the name field and
// presses Enter (twice if the name completion took the first one).
void AnswerDialogWith(const TickWatch& ticks, const QString& path) {
    OnNextModalBetweenTicks<QFileDialog>(ticks, [path](QFileDialog& dialog) {
        EXPECT_TRUE(Activate(dialog));
        auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        EXPECT_TRUE(WaitFor([&] { return name->hasFocus(); }));
        TypeText(path);
        PressKey(Qt::Key_Return);
        if (dialog.isVisible())
            PressKey(Qt::Key_Return);
        if (dialog.isVisible()) {
            ADD_FAILURE() << "the dialog did not take " << path.toStdString()
                          << ", its field holds " << name->text().toStdString();
            dialog.reject();
        }
    });
}

// Records the next message box, lets `whileUp` run while it is on screen, and closes it.
std::shared_ptr<BoxSeen> OnNextBox(
    const TickWatch& ticks, std::function<void()> whileUp = [] {}) {
    auto seen = std::make_shared<BoxSeen>();
    OnNextModalBetweenTicks<QMessageBox>(ticks, [seen, whileUp](QMessageBox& box) {
        seen->seen = true;
        seen->text = box.text();
        whileUp();
        QTest::mouseClick(box.button(QMessageBox::Ok), Qt::LeftButton);
    });
    return seen;
}

TEST(OperatorMends, NacistAndUlozitOnAFifoOrADeviceShowTheUsualBox) {
    SimulatedMachine machine;
    ASSERT_TRUE(machine.Open("M1=1*"));
    TForm1& form = *machine.form;
    const QString fifo = machine.folder.Path(QStringLiteral("pipe.txt"));
    ASSERT_EQ(mkfifo(fifo.toLocal8Bit().constData(), 0644), 0);
    // A job file name that leads to a device ("/dev/zero" typed would get ".txt" added).
    const QString device = machine.folder.Path(QStringLiteral("zero.txt"));
    std::filesystem::create_symlink("/dev/zero", device.toStdString());
    const QStringList entries = QDir(machine.folder.Path({})).entryList(QDir::System | QDir::Files);

    for (const QString& path : {fifo, device}) {
        SCOPED_TRACE(path.toStdString());
        bool ticksWentOn = false;
        auto box = OnNextBox(*machine.ticks, [&] { ticksWentOn = machine.TicksGoOn(); });
        AnswerDialogWith(*machine.ticks, path);
        Click(machine.Button("Button2"));
        ASSERT_TRUE(WaitFor([&] { return !form.JobFileBusy(); }));
        ASSERT_TRUE(box->seen);
        EXPECT_EQ(Str(box->text), "Cannot open file \"" + Str(path) + "\". Not a regular file.");
        EXPECT_TRUE(ticksWentOn);
        EXPECT_EQ(Str(Control<JobEditor>(form, "Memo1")->PlainText()), "M1=1*");
        EXPECT_EQ(form.JobFileName(), machine.folder.File("job.txt"));
    }

    // Whatever a save wrote into the FIFO would wait here for its reader.
    const int reader = ::open(fifo.toLocal8Bit().constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    auto box = OnNextBox(*machine.ticks);
    AnswerDialogWith(*machine.ticks, fifo);
    Click(machine.Button("Button3"));
    ASSERT_TRUE(WaitFor([&] { return !form.JobFileBusy(); }));
    ASSERT_TRUE(box->seen);
    EXPECT_TRUE(box->text.startsWith(QStringLiteral("Cannot create file \"") + fifo +
                                     QStringLiteral("\".")))
        << box->text.toStdString();
    char byte = 0;
    EXPECT_LE(::read(reader, &byte, 1), 0) << "the save wrote into the FIFO";
    ::close(reader);
    struct stat info {};
    ASSERT_EQ(::lstat(fifo.toLocal8Bit().constData(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode)) << "the FIFO was replaced";
    EXPECT_EQ(Str(QDir(machine.folder.Path({})).entryList(QDir::System | QDir::Files)),
              Str(entries));
    EXPECT_EQ(form.JobFileName(), machine.folder.File("job.txt"));
    EXPECT_TRUE(machine.TicksGoOn());
}

// ---- A failure while a reply is taken in ----

TEST(OperatorMends, AFailureInAReceiveEventShowsNoBoxAndEndsReceivingUntilThePortReopens) {
    SimulatedMachine machine;
    ASSERT_TRUE(machine.Open());
    TForm1& form = *machine.form;
    ASSERT_TRUE(WaitFor([&] { return form.Link().MotorStates.AllOK(); }));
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
        EXPECT_EQ(MotorStatusName(form.Link().MotorStates[motor]),
                  MotorStatusName(MotorStatus::TimeOut))
            << motor;
    EXPECT_FALSE(box->seen);

    // "Zmenit" opens the port again: replies are taken in again.
    auto* port = Control<QLineEdit>(form, "Edit1");
    QTest::keyClick(port, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(port, QString::fromStdString(machine.simulator->LinkPath()));
    Click(machine.Button("Button1"));
    EXPECT_TRUE(WaitFor(
        [&] { return machine.Replies() > replies && form.Link().MotorStates.AllOK(); }, 10000));
    EXPECT_EQ(failures, 1);
    EXPECT_FALSE(box->seen);
}

// ---- The job file dialog's name field ----

TEST(OperatorMends, EnterInNacistsNameFieldLeavesNoPopupAndTheFieldOpensSelected) {
    TempDir folder;
    folder.Write(QStringLiteral("Setup.ini"),
                 "[Serial]\nCom=COM" + folder.Path(QStringLiteral("no-port")).toUtf8() + "\n");
    QDir(folder.Path({})).mkpath(QStringLiteral("jobs/long"));
    const QString first = folder.Path(QStringLiteral("jobs/long/first.txt"));
    const QString second = folder.Path(QStringLiteral("jobs/second.txt"));
    folder.Write(QStringLiteral("jobs/long/first.txt"), "M1=1*");
    folder.Write(QStringLiteral("jobs/second.txt"), "M2=2*");
    auto form = MakeForm(folder);
    TickWatch ticks(*form);
    form->show();
    ASSERT_TRUE(Activate(*form));
    auto* dialog = Control<QFileDialog>(*form, "OpenDialog1");
    auto* memo = Control<JobEditor>(*form, "Memo1");
    auto box = ExpectBox();  // a path typed after the old one would fail to load

    AnswerDialogWith(ticks, first);
    Click(Control<QPushButton>(*form, "Button2"));
    ASSERT_TRUE(WaitFor([&] { return !form->JobFileBusy(); }));
    ASSERT_EQ(form->JobFileName(), first.toStdString());
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    for (QCompleter* completer : dialog->findChildren<QCompleter*>())
        EXPECT_FALSE(completer->popup()->isVisible());
    // The next click takes at once.
    auto* start = Control<QPushButton>(*form, "Button4");
    ClickThroughWindow(start);
    EXPECT_FALSE(start->isEnabled());

    bool allSelected = false;
    OnNextModalBetweenTicks<QFileDialog>(ticks, [&](QFileDialog& modal) {
        auto* name = modal.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        allSelected = WaitFor(
            [&] { return !name->text().isEmpty() && name->selectedText() == name->text(); });
        // Typing replaces the last path.
        AnswerDialogWith(ticks, second);
    });
    Click(Control<QPushButton>(*form, "Button2"));
    ASSERT_TRUE(WaitFor([&] { return !form->JobFileBusy(); }));
    EXPECT_TRUE(allSelected);
    EXPECT_EQ(form->JobFileName(), second.toStdString());
    EXPECT_EQ(Str(memo->PlainText()), "M2=2*");
    EXPECT_FALSE(box->seen) << box->text.toStdString();
}

// ---- The port field's list of ports ----

QStringList Rows(const QAbstractItemView& view) {
    QStringList rows;
    for (int row = 0; row < view.model()->rowCount(); ++row)
        rows << view.model()->index(row, 0).data().toString();
    return rows;
}

TEST(OperatorMends, PortFieldListsThePortsFiltersThemAndTakesTheNameAlone) {
    TempDir folder;
    // A by-id link to an adapter that is present; a file stands in for its device.
    folder.Write(QStringLiteral("adapter"), {});
    const std::string adapter = std::filesystem::canonical(folder.File("adapter")).string();
    QDir(folder.Path({})).mkdir(QStringLiteral("by-id"));
    const std::string stable = "usb-FTDI_FT232R_A10K-if00-port0";
    std::filesystem::create_symlink(adapter, folder.File("by-id/" + stable));
    const std::vector<PortFacts> facts = {
        {"/dev/ttyS0", ""},
        {"/dev/ttyACM0", "Arduino, Uno"},
        {adapter, "FTDI, FT232R"},
        {"/dev/ttyUSB1", "Silicon Labs, CP2102"},
    };
    QWidget window;
    window.setObjectName(QStringLiteral("PortWindow"));
    auto* edit = new QLineEdit(&window);
    auto* field =
        new PortField(*edit, [&] { return ListPortChoices(facts, folder.File("by-id")); });
    window.show();
    ASSERT_TRUE(Activate(window));
    edit->setFocus();
    QAbstractItemView* popup = field->Completer().popup();

    PressKey(Qt::Key_Down);
    ASSERT_TRUE(WaitFor([&] { return popup->isVisible(); }));
    const QStringList all = Rows(*popup);
    ASSERT_EQ(all.size(), 5);
    EXPECT_EQ(Str(all[0]), "serial/by-id/" + stable + "  (FTDI, FT232R)");
    EXPECT_EQ(Str(all[1]), "ttyUSB1  (Silicon Labs, CP2102)");

    TypeText(QStringLiteral("tty"));
    ASSERT_TRUE(WaitFor([&] { return popup->isVisible() && Rows(*popup).size() == 3; }))
        << Str(Rows(*popup));
    EXPECT_EQ(Str(Rows(*popup)), "ttyUSB1  (Silicon Labs, CP2102)|ttyACM0  (Arduino, Uno)|ttyS0");
    PressKey(Qt::Key_Down);
    PressKey(Qt::Key_Down);
    PressKey(Qt::Key_Return);
    EXPECT_EQ(Str(edit->text()), "ttyACM0");
    EXPECT_FALSE(popup->isVisible());

    const std::pair<QString, std::string> tips[] = {
        {"ttyACM0", "COMttyACM0\n/dev/ttyACM0"},
        {"/tmp/sim", "COM/tmp/sim\n/tmp/sim"},
        {"3", "COM3\n/dev/ttyS2"},
        {"", "COM\n(opens nothing)"},
    };
    for (const auto& [text, tip] : tips) {
        edit->setText(text);
        EXPECT_EQ(Str(edit->toolTip()), tip) << Str(text);
    }

    // The window's own port field carries the same tooltip.
    TempDir formFolder;
    formFolder.Write(QStringLiteral("Setup.ini"), "[Serial]\nCom=COM12\n");
    auto form = MakeForm(formFolder);
    form->show();
    EXPECT_EQ(Str(Control<QLineEdit>(*form, "Edit1")->toolTip()), "COM12\n/dev/ttyS11");
}

}  // namespace
}  // namespace tarkelo::testing
