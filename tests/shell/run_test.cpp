// Whole job runs against tarkelo-sim on a pseudo-terminal, driven with the run controls; the
// communication log (commands only) shows what went out on the line. The keys after a run button
// went off, and "Start" copying the job as the editor shows it, word wrap included.
#include <QCheckBox>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTimer>
#include <ostream>
#include <string>
#include <vector>

#include "log/communication_log.h"
#include "port/com_port.h"
#include "widgets/job_editor.h"
#include "widgets/running_list.h"
#include "window_fixture.h"

namespace tarkelo::testing {
namespace {

class JobRun : public ::testing::Test {
  protected:
    // A window on the simulator's link, ticking every 20 ms, logging the commands it sends.
    void Open(const QByteArray& job, QStringList simulatorArguments = {}) {
        simulator = std::make_unique<Simulator>(folder.File("link"), simulatorArguments);
        EXPECT_TRUE(simulator->Start());
        folder.Write(QStringLiteral("job.txt"), job);
        folder.Write(
            QStringLiteral("Setup.ini"),
            "[Serial]\nCom=" + QByteArray(simulator->PortName().c_str()) +
                "\n[Program]\nJmenoProgramu=" + folder.Path(QStringLiteral("job.txt")).toUtf8() +
                "\n[Parametry]\nCyklu=2\na=7\nb=3\ne=5\nf=6\n"
                "[Nastaveni]\nInterval=20\n");
        form = MakeForm(folder);
        form->show();
        Click(Control<QCheckBox>(*form, "CheckBox1"));
        ASSERT_TRUE(WaitFor([&] { return form->ComPort().Connected(); }));
    }
    QPushButton* Button(const char* name) { return Control<QPushButton>(*form, name); }
    // The commands written so far, without the log's "> ".
    QStringList Sent() {
        QStringList commands;
        for (std::size_t i = 0; i < form->Log().LineCount(); ++i) {
            commands << QString::fromLatin1(form->Log().Line(i).substr(2));
        }
        return commands;
    }
    bool Finished() { return form->Adapter().StartEnabled() && form->Adapter().Selection() == -1; }
    // Waits some ticks and tells whether anything more went out.
    bool SendsNothingMore(int ticks = 10) {
        const qsizetype before = Sent().size();
        QTest::qWait(ticks * 20);
        return Sent().size() == before;
    }
    void ClickRow(int row) {
        auto* list = Control<RunningListView>(*form, "ListBox1");
        const QRect place = list->visualRect(list->model()->index(row, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, place.center());
    }

    TempDir folder;
    std::unique_ptr<Simulator> simulator;
    std::unique_ptr<TForm1> form;
};

const QByteArray kLoopJob =
    "M123=0*\r\nM1=a*\r\nM2=c*\r\nLOOP\r\nM1=d*\r\nM2=e*\r\nM3=f*\r\n"
    "M1=-b*\r\nENDL\r\nM123=STOP*\r\n";

TEST_F(JobRun, StartRunsTheWholeJobWithItsLoop) {
    Open(kLoopJob);
    Click(Button("Button4"));
    EXPECT_FALSE(Button("Button4")->isEnabled());
    EXPECT_TRUE(Button("Button5")->isEnabled());
    ASSERT_TRUE(WaitFor([&] { return Control<RunningListView>(*form, "ListBox1")->isVisible(); }));
    ASSERT_TRUE(WaitFor([&] { return Finished(); }, 10000));

    const QStringList expected{"M123=0*", "M1=7*",  "M2=133*", "M1=7*", "M2=5*",  "M3=6*",
                               "M1=-3*",  "M1=10*", "M2=5*",   "M3=6*", "M1=-3*", "M123=STOP*"};
    EXPECT_EQ(Sent(), expected);
    EXPECT_EQ(form->Adapter().RunningLine(3), "LOOP 1");
    EXPECT_EQ(Control<QLineEdit>(*form, "Editd")->text(), QStringLiteral("10"));
    EXPECT_FALSE(Button("Button5")->isEnabled());
    EXPECT_TRUE(WaitFor([&] { return !Control<RunningListView>(*form, "ListBox1")->isVisible(); }));
}

TEST_F(JobRun, PauzaHoldsTheRunAndReleasesIt) {
    Open("M1=1*\r\nM1=2*\r\nM1=3*\r\nM1=4*\r\nM1=5*\r\nM1=6*\r\n");
    Click(Button("Button4"));
    ASSERT_TRUE(WaitFor([&] { return Sent().size() >= 2; }));
    Click(Button("Button5"));
    EXPECT_TRUE(form->Engine().State().Paused);
    EXPECT_TRUE(Button("Button4")->isEnabled());
    EXPECT_TRUE(SendsNothingMore());
    EXPECT_LT(Sent().size(), 6);

    Click(Button("Button5"));
    EXPECT_FALSE(Button("Button4")->isEnabled());
    ASSERT_TRUE(WaitFor([&] { return Finished(); }));
    EXPECT_EQ(Sent(), (QStringList{"M1=1*", "M1=2*", "M1=3*", "M1=4*", "M1=5*", "M1=6*"}));
}

TEST_F(JobRun, StopSendsStopAndEndsTheRun) {
    Open("M1=1*\r\nM1=2*\r\nM1=3*\r\nM1=4*\r\nM1=5*\r\nM1=6*\r\n", {"--silent"});
    Click(Button("Button4"));
    ASSERT_TRUE(WaitFor([&] { return Sent().size() == 1; }));
    Click(Button("Button7"));
    EXPECT_TRUE(Button("Button4")->isEnabled());
    EXPECT_FALSE(Button("Button5")->isEnabled());
    EXPECT_EQ(form->Adapter().Selection(), -1);
    ASSERT_TRUE(WaitFor([&] { return Sent().size() == 2; }));
    EXPECT_EQ(Sent().last(), QStringLiteral("M123=STOP*"));
    EXPECT_TRUE(SendsNothingMore());
}

TEST_F(JobRun, DalForcesOneLineWhileTheMotorsDoNotAnswer) {
    Open("M1=1*\r\nM1=2*\r\nM1=3*\r\nM1=4*\r\n", {"--silent"});
    Click(Button("Button4"));
    ASSERT_TRUE(WaitFor([&] { return Sent().size() == 1; }));
    EXPECT_TRUE(SendsNothingMore());
    Click(Button("Button8"));
    ASSERT_TRUE(WaitFor([&] { return Sent().size() == 2; }));
    EXPECT_EQ(Sent().last(), QStringLiteral("M1=2*"));
    EXPECT_TRUE(SendsNothingMore());
    EXPECT_EQ(form->Adapter().Selection(), 1);
}

// A line is chosen by hand while paused: "Start" pressed while paused shows the running list and
// holds the run at its first line. (While the run steps on, the list takes no clicks.)
TEST_F(JobRun, ALineSelectedByHandWhilePausedIsWhereTheRunGoesOn) {
    Open("M1=1*\r\nM1=2*\r\nM1=3*\r\nM1=4*\r\nM1=5*\r\nM1=6*\r\n", {"--silent"});
    auto* list = Control<RunningListView>(*form, "ListBox1");
    const auto startPaused = [&](qsizetype sentBefore) {
        Click(Button("Button5"));
        AnswerNextBox(QStringLiteral("Ano"));  // "Zacit davku znovu od 1. kusu?"
        Click(Button("Button4"));
        ASSERT_TRUE(WaitFor([&] { return Sent().size() == sentBefore + 1 && list->isVisible(); }));
    };
    Click(Button("Button4"));
    ASSERT_TRUE(WaitFor([&] { return Sent().size() == 1; }));
    startPaused(1);
    ClickRow(3);
    EXPECT_EQ(form->Adapter().Selection(), 3);
    Click(Button("Button5"));
    Click(Button("Button8"));
    ASSERT_TRUE(WaitFor([&] { return Sent().size() == 3; }));
    EXPECT_EQ(Sent().last(), QStringLiteral("M1=5*"));
    // Selecting the last line ends the run at the next advance.
    startPaused(3);
    ClickRow(5);
    Click(Button("Button5"));
    Click(Button("Button8"));
    ASSERT_TRUE(WaitFor([&] { return Finished(); }));
    EXPECT_TRUE(SendsNothingMore());
}

TEST_F(JobRun, RestartSendsTheResetAndGoesOnFromTheSecondLine) {
    Open("M1=1*\r\nM1=2*\r\nM1=3*\r\nM1=4*\r\n", {"--silent"});
    Click(Button("Button4"));
    ASSERT_TRUE(WaitFor([&] { return Sent().size() == 1; }));
    Click(Button("Button8"));
    ASSERT_TRUE(WaitFor([&] { return Sent().size() == 2; }));
    Click(Button("Button8"));
    ASSERT_TRUE(WaitFor([&] { return Sent().size() == 3; }));
    Click(Button("Button6"));
    EXPECT_TRUE(Button("Button4")->isEnabled());
    EXPECT_EQ(form->Adapter().Selection(), 0);
    ASSERT_TRUE(WaitFor([&] { return Sent().size() == 4; }));
    EXPECT_EQ(Sent().last(), QStringLiteral("M123=0*"));
    Click(Button("Button8"));
    ASSERT_TRUE(WaitFor([&] { return Sent().size() == 5; }));
    EXPECT_EQ(Sent().last(), QStringLiteral("M1=2*"));
}

TEST_F(JobRun, DoubleClickEmptiesTheLog) {
    Open("M1=1*\r\n");
    Click(Button("Button4"));
    ASSERT_TRUE(WaitFor([&] { return Sent().size() == 1; }));
    auto* log = Control<QListView>(*form, "ListBox2");
    QTest::mouseDClick(log->viewport(), Qt::LeftButton);
    EXPECT_EQ(form->Log().LineCount(), 0u);
}

TEST(Tick, ATickDueWhileAnotherLetsEventsRunIsMergedIntoIt) {
    TempDir folder;
    Simulator simulator(folder.File("link"));
    EXPECT_TRUE(simulator.Start());
    folder.Write(QStringLiteral("Setup.ini"),
                 "[Serial]\nCom=" + QByteArray(simulator.PortName().c_str()) +
                     "\n[Nastaveni]\nInterval=1000\n");
    auto form = MakeForm(folder);
    form->show();
    Click(Control<QCheckBox>(*form, "CheckBox1"));
    Click(Control<QCheckBox>(*form, "CheckBox2"));  // polls are logged too
    ASSERT_TRUE(WaitFor([&] { return form->ComPort().Connected(); }));
    auto polls = [&] {
        int count = 0;
        for (std::size_t i = 0; i < form->Log().LineCount(); ++i) {
            count += form->Log().Line(i).rfind("> M", 0) == 0;
        }
        return count;
    };
    const int before = polls();
    // The timer falls due again while the tick lets waiting events run: no second tick starts
    // inside the first, so one tick sends one poll.
    QTimer::singleShot(0, form.get(), [&] { form->Timer2Timer(); });
    form->Timer2Timer();
    EXPECT_EQ(polls(), before + 1);
}

// Keyboard focus after a run button is disabled.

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

TEST(RunKeys, SpaceAndEnterAfterARunButtonWentOffPressNothingElse) {
    struct Case {
        const char* what;
        QStringList simulatorOptions;
        std::vector<const char*> clicks;
        bool runToEnd;
        QStringList sentByEachKey;  // what pressing the focused button again sends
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
            return RunState{machine.Commands(), form.Adapter().StartEnabled(),
                            form.Adapter().PauseEnabled(), form.Engine().State().Paused,
                            form.Adapter().Selection()};
        };
        for (const char* name : c.clicks) {
            if (std::string(name) == "Button4" && form.Engine().State().Paused)
                AnswerNextBox(QStringLiteral("Ano"));  // "Zacit davku znovu od 1. kusu?"
            Click(machine.Button(name));
        }
        if (c.runToEnd) {
            ASSERT_TRUE(WaitFor([&] { return machine.Finished(); }, 20000));
        }
        ASSERT_TRUE(WaitFor([&] { return form.Engine().Link().PendingCommand.empty(); }));
        ASSERT_TRUE(machine.TicksGoOn());
        ASSERT_TRUE(Activate(form));  // back from the question of "Start while paused"
        RunState expected = state();
        // One key at a time, each given a tick to send what it pressed: two presses of STOP
        // within one tick are one STOP on the line.
        for (Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) {
            PressKey(key);
            ASSERT_TRUE(WaitFor([&] { return form.Engine().Link().PendingCommand.empty(); }));
            expected.sent += c.sentByEachKey;
        }
        ASSERT_TRUE(machine.TicksGoOn(6));
        EXPECT_EQ(state(), expected);
    }
}

// "Start" copies the job as the editor shows it.

std::vector<std::string> RunningList(TForm1& form) {
    std::vector<std::string> lines;
    for (int i = 0; i < form.Adapter().RunningCount(); ++i) {
        lines.push_back(form.Adapter().RunningLine(i));
    }
    return lines;
}

class StartFromTheEditor : public ::testing::Test {
  protected:
    void SetUp() override {
        form = MakeForm(folder);
        form->show();
        memo = Control<JobEditor>(*form, "Memo1");
        ASSERT_TRUE(WaitFor([&] { return memo->isVisible(); }));
        QTest::mouseClick(memo, Qt::LeftButton);
    }
    TempDir folder;
    std::unique_ptr<TForm1> form;
    JobEditor* memo = nullptr;
};

TEST_F(StartFromTheEditor, WrappedLinesBecomeSeveralLinesAsShown) {
    const std::string first = "M1=100* M2=200* M3=300* M1=-100* M2=-200* M3=-300* M123=STOP*";
    QTest::keyClicks(memo, QString::fromLatin1(first));
    QTest::keyClick(memo, Qt::Key_Return);
    QTest::keyClicks(memo, "M1=a*");
    QTest::keyClick(memo, Qt::Key_Return);
    QTest::keyClicks(memo, QString(80, u'X'));  // one word wider than the editor

    std::vector<std::string> shown;
    for (std::size_t line = 0; line < memo->Content().LineCount(); ++line) {
        for (const std::string& row : memo->RowsOfLine(line)) shown.push_back(row);
    }
    Click(Control<QPushButton>(*form, "Button4"));
    const std::vector<std::string> copied = RunningList(*form);
    EXPECT_EQ(copied, shown);
    ASSERT_GE(copied.size(), 5u);
    EXPECT_EQ(copied.front().substr(0, 8), "M1=100* ");
    // Every row, less the blanks it ends with, fits between the editor's margins.
    QFont drawn = memo->font();
    drawn.setKerning(false);
    const QFontMetricsF metrics(drawn);
    const qreal room = memo->contentsRect().width() - 8;
    std::string joined;
    for (const std::string& row : copied) {
        const std::string ink = row.substr(0, row.find_last_not_of(' ') + 1);
        EXPECT_LE(metrics.horizontalAdvance(QString::fromLatin1(ink)), room) << row;
        joined += row;
    }
    // The rows together are the lines as typed.
    EXPECT_EQ(joined, first + "M1=a*" + std::string(80, 'X'));
    EXPECT_EQ(form->Adapter().Selection(), 0);
    EXPECT_EQ(form->Engine().Link().PendingCommand, copied.front());
}

TEST_F(StartFromTheEditor, EveryByteReachesTheRunningList) {
    const std::string line = "M1=\xE9\xA0\xFF*";
    memo->SetText(line + "\r\n\x01\x7F");
    EXPECT_EQ(memo->Text(), line + "\r\n\x01\x7F");
    Click(Control<QPushButton>(*form, "Button4"));
    ASSERT_EQ(form->Adapter().RunningCount(), 2);
    EXPECT_EQ(form->Adapter().RunningLine(0), line);
    EXPECT_EQ(form->Adapter().RunningLine(1), "\x01\x7F");
}

}  // namespace
}  // namespace tarkelo::testing
