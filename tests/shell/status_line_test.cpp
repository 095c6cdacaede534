// The run status line under the form, with a job running against tarkelo-sim: each run state in
// turn, the line and pass counts against the running list and the loop register, the link field,
// the greyed motor labels, and the piece counter kept in Setup.ini.
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <algorithm>

#include "port/com_port.h"
#include "run/tick_period.h"
#include "widgets/alarm_colour.h"
#include "widgets/state_label.h"
#include "widgets/status_bar.h"
#include "window_fixture.h"

namespace tarkelo::testing {
namespace {

// Two passes of a loop of three commands between two lines of their own: ten lines.
const QByteArray kJob =
    "M123=0*\r\nM1=a*\r\nLOOP\r\nM1=d*\r\nM2=e*\r\nM3=f*\r\nENDL\r\n"
    "M1=-b*\r\nM2=c*\r\nM123=STOP*\r\n";

class StatusLine : public ::testing::Test {
  protected:
    void WriteSettings(const QByteArray& extra = {}) {
        folder.Write(QStringLiteral("job.txt"), kJob);
        folder.Write(
            QStringLiteral("Setup.ini"),
            "[Serial]\nCom=" + QByteArray(simulator->PortName().c_str()) +
                "\n[Program]\nJmenoProgramu=" + folder.Path(QStringLiteral("job.txt")).toUtf8() +
                "\n[Parametry]\nCyklu=2\n[Nastaveni]\nInterval=20\n" + extra);
    }
    // A window ticking every 20 ms on the simulator's link.
    void Open(const QByteArray& extra = {}) {
        simulator = std::make_unique<Simulator>(folder.File("link"));
        ASSERT_TRUE(simulator->Start());
        WriteSettings(extra);
        Reopen();
    }
    void Reopen() {
        form = MakeForm(folder);
        form->show();
        ASSERT_TRUE(WaitFor([&] { return form->ComPort().Connected(); }));
    }
    QPushButton* Button(const char* name) { return Control<QPushButton>(*form, name); }
    // The status line as the operator reads it, drawn now.
    QString Now() {
        form->UpdateStatus();
        return Shown();
    }
    // The status line as the status timer last drew it.
    QString Shown() { return form->StatusBar().StatusLabel()->PlainText(); }
    // Whether a field of the status line is drawn in the alarm colour.
    bool Alarmed() {
        const auto& fields = form->StatusBar().StatusLabel()->Fields();
        return std::any_of(fields.begin(), fields.end(), [](const auto& f) { return f.alarm; });
    }
    QString Pieces() { return form->StatusBar().PiecesLabel()->text(); }
    bool Finished() { return form->Adapter().StartEnabled() && form->Adapter().Selection() == -1; }

    TempDir folder;
    std::unique_ptr<Simulator> simulator;
    std::unique_ptr<TForm1> form;
};

TEST_F(StatusLine, ShowsEachStateInTurn) {
    Open();
    EXPECT_TRUE(Now().startsWith(QStringLiteral("Stoji | Radek -/0 | odpoved pred")) ||
                Now().startsWith(QStringLiteral("Stoji | Radek -/0 | bez odpovedi")))
        << Now().toStdString();

    Click(Button("Button4"));
    EXPECT_TRUE(Now().startsWith(QStringLiteral("Bezi | Radek 1/10 | Cyklus 1/2 | 0:00:0")))
        << Now().toStdString();

    Click(Button("Button5"));
    EXPECT_TRUE(Now().startsWith(QStringLiteral("Pauza | "))) << Now().toStdString();
    const QString held = Now().section(QStringLiteral(" | "), 1, 2);
    QTest::qWait(200);
    EXPECT_EQ(Now().section(QStringLiteral(" | "), 1, 2), held) << "a pause holds the line";

    Click(Button("Button5"));
    EXPECT_TRUE(Now().startsWith(QStringLiteral("Bezi | "))) << Now().toStdString();

    // Every moment of the run, the counts are those of the running list and the loop register.
    int checks = 0;
    ASSERT_TRUE(WaitFor(
        [&] {
            const int selected = form->Adapter().Selection();
            if (selected < 0)
                return Finished();
            const QString line = Now();
            const QString row =
                QStringLiteral("Radek %1/%2").arg(selected + 1).arg(form->Adapter().RunningCount());
            const QString pass =
                QStringLiteral("Cyklus %1/2").arg(2 - form->Engine().State().LoopCount + 1);
            EXPECT_TRUE(line.contains(row)) << line.toStdString() << " / " << row.toStdString();
            EXPECT_TRUE(line.contains(pass) || form->Engine().State().LoopCount == 0)
                << line.toStdString() << " / " << pass.toStdString();
            ++checks;
            return false;
        },
        20000));
    EXPECT_GT(checks, 10);

    // The status timer draws the end by itself.
    EXPECT_TRUE(WaitFor([&] {
        return Shown().startsWith(QStringLiteral("Hotovo | Radek -/10 | Cyklus 2/2 | "));
    })) << Shown().toStdString();
    EXPECT_EQ(Pieces(), QStringLiteral("Kusu: 2"));

    Click(Button("Button6"));
    EXPECT_TRUE(Now().startsWith(QStringLiteral("Restart | Radek 1/10 | "))) << Now().toStdString();
    Click(Button("Button7"));
    EXPECT_TRUE(Now().startsWith(QStringLiteral("Stoji | Radek -/10 | "))) << Now().toStdString();
}

TEST_F(StatusLine, EstimatesTheTimeLeftAfterTheFirstAdvances) {
    Open();
    Click(Button("Button4"));
    ASSERT_TRUE(WaitFor([&] { return form->Adapter().Selection() >= 4; }, 20000));
    Click(Button("Button5"));  // held, so the estimate is read at a known line
    EXPECT_TRUE(Now().contains(QStringLiteral(", zbyva ~0:00:"))) << Now().toStdString();
}

// The seconds of "zbyva ~h:mm:ss" in `line`; -1 without an estimate.
int SecondsLeft(const QString& line) {
    const int at = line.indexOf(QStringLiteral("zbyva ~"));
    if (at < 0)
        return -1;
    const QStringList parts = line.mid(at + 7).section(QLatin1Char(' '), 0, 0).split(':');
    return parts.size() == 3 ? parts[0].toInt() * 3600 + parts[1].toInt() * 60 + parts[2].toInt()
                             : -1;
}

// After the slider goes from 300 to 10 ms the estimate follows the new pace within a few
// advances; the whole run's mean would still be dominated by the slow ones.
TEST_F(StatusLine, EstimateFollowsTheSliderAfterAFewAdvances) {
    Open();
    Control<QLineEdit>(*form, "Edit2")->setText(QStringLiteral("60"));
    form->Adapter().SetTrackBarPosition(tick_period::Position(300));
    Click(Button("Button4"));
    ASSERT_TRUE(WaitFor([&] { return form->Adapter().Selection() >= 4; }, 20000));
    Click(Button("Button5"));
    const int slow = SecondsLeft(Now());
    ASSERT_GT(slow, 0) << Now().toStdString();
    Click(Button("Button5"));

    form->Adapter().SetTrackBarPosition(tick_period::Position(10));
    EXPECT_EQ(SecondsLeft(Now()), -1) << "no estimate before an advance at the new pace";
    const int cycles = form->Engine().State().LoopCount;
    ASSERT_TRUE(WaitFor([&] { return form->Engine().State().LoopCount <= cycles - 3; }, 20000));
    Click(Button("Button5"));
    const int fast = SecondsLeft(Now());
    ASSERT_GE(fast, 0) << Now().toStdString();
    EXPECT_LT(fast * 5, slow) << "300 ms: " << slow << " s, 10 ms: " << fast << " s";
}

// A motor answering ERROR holds the run up: after three polls and five seconds the first field
// says so and a red field names the motor; the run goes on once "Dal" forces the step.
TEST_F(StatusLine, AMotorStuckInErrorIsNamedInRed) {
    simulator = std::make_unique<Simulator>(folder.File("link"), QStringList{"--error", "2"});
    ASSERT_TRUE(simulator->Start());
    WriteSettings();
    Reopen();
    Click(Button("Button4"));
    ASSERT_TRUE(
        WaitFor([&] { return Now().startsWith(QStringLiteral("Ceka na motory | ")); }, 20000))
        << Now().toStdString();
    EXPECT_TRUE(Now().contains(QStringLiteral("Motor 2: Error 0:00:0"))) << Now().toStdString();
    EXPECT_TRUE(Alarmed());
    EXPECT_EQ(form->Adapter().Selection(), 0) << "nothing advanced meanwhile";
    // The motor's own label is red too; the others, answering OK, are not.
    const auto colour = [&](const char* name) {
        return Control<StateLabel>(*form, name)->TextColour();
    };
    EXPECT_EQ(Control<StateLabel>(*form, "Label7")->Text(), QStringLiteral("Error"));
    EXPECT_EQ(colour("Label7"), AlarmColour());
    EXPECT_NE(colour("Label5"), AlarmColour());

    // With the port closed the labels keep their last text, greyed and no longer red.
    ASSERT_TRUE(simulator->Stop());
    ASSERT_TRUE(WaitFor([&] { return !form->ComPort().Connected(); }));
    EXPECT_NE(colour("Label7"), AlarmColour());
}

// The status line spans the window: a wider window shows the whole instruction of a long red
// field; at the form's own width the reply's age gives way first, and the tooltip always holds
// the whole line.
TEST_F(StatusLine, AWiderWindowShowsTheWholeInstructionAndTheTooltipTheWholeLine) {
    Open();
    StatusFields* status = form->StatusBar().StatusLabel();
    RunView view = form->Engine().View(true);
    view.windowAlarms.push_back(
        "Na "
        "COM/dev/serial/by-id/usb-Prolific_Technology_Inc._USB-Serial_Controller_D_0123-if00-port0 "
        "je jine zarizeni, port neotevren (prijme ho Zmenit)");
    const std::vector<StatusField> fields = StatusFieldsOf(view);
    ASSERT_TRUE(fields.back().alarm);
    const int narrow = form->width();
    const auto show = [&](int width) {
        form->resize(width, form->height());
        EXPECT_TRUE(WaitFor([&] { return form->StatusBar().width() == width; }));
        form->StatusBar().Show(fields, 0);
        return status->ShownFields();
    };
    const auto has = [](const std::vector<StatusField>& shown, std::string_view start) {
        return std::any_of(shown.begin(), shown.end(),
                           [&](const StatusField& f) { return f.text.starts_with(start); });
    };

    const std::vector<StatusField> atFormWidth = show(narrow);
    ASSERT_GT(status->fontMetrics().horizontalAdvance(status->PlainText()), status->width())
        << "the line fits the form as it is";
    EXPECT_EQ(atFormWidth.back(), fields.back());
    EXPECT_FALSE(has(atFormWidth, "odpoved pred") || has(atFormWidth, "bez odpovedi"))
        << "the reply's age gives way first";
    EXPECT_TRUE(has(atFormWidth, "Radek "));
    EXPECT_EQ(status->toolTip(), status->PlainText());
    EXPECT_TRUE(status->toolTip().endsWith(QStringLiteral("(prijme ho Zmenit)")));

    const std::vector<StatusField> wide = show(narrow * 2);
    EXPECT_EQ(wide, fields);
    EXPECT_EQ(status->toolTip(), status->PlainText());
}

TEST_F(StatusLine, LinkFieldFollowsRepliesAndThePort) {
    Open();
    ASSERT_TRUE(WaitFor([&] { return Now().contains(QStringLiteral("odpoved pred 0,")); }));
    EXPECT_FALSE(Alarmed());
    auto* label = Control<StateLabel>(*form, "Label5");
    const QColor live = label->palette().color(QPalette::Active, QPalette::WindowText);

    ASSERT_TRUE(simulator->Stop());
    ASSERT_TRUE(WaitFor([&] { return !form->ComPort().Connected(); }));
    EXPECT_TRUE(Now().contains(QStringLiteral("Port zavren"))) << Now().toStdString();
    EXPECT_TRUE(Alarmed());
    // The labels keep their last text, greyed.
    EXPECT_NE(label->palette().color(QPalette::Active, QPalette::WindowText), live);
    EXPECT_EQ(label->palette().color(QPalette::Active, QPalette::WindowText),
              label->palette().color(QPalette::Disabled, QPalette::WindowText));
}

TEST_F(StatusLine, PieceCounterSurvivesCloseAndReopenAndResets) {
    Open("[Statistika]\nKusu=25\n");
    EXPECT_EQ(Pieces(), QStringLiteral("Kusu: 25"));
    Click(Button("Button4"));
    ASSERT_TRUE(WaitFor([&] { return Finished(); }, 20000));
    form->UpdateStatus();
    EXPECT_EQ(Pieces(), QStringLiteral("Kusu: 27"));
    form->close();
    form.reset();
    EXPECT_TRUE(folder.Read(QStringLiteral("Setup.ini")).contains("[Statistika]\nKusu=27\n"))
        << folder.Read(QStringLiteral("Setup.ini")).toStdString();

    Reopen();
    EXPECT_EQ(Pieces(), QStringLiteral("Kusu: 27"));

    // The counter's context menu resets it.
    QLabel* counter = form->StatusBar().PiecesLabel();
    bool menuSeen = false;
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        menuSeen = true;
        // "Vyroba..." (the production window) first, then the reset, which asks; the operator
        // says yes. The orders window last.
        ASSERT_EQ(menu->actions().size(), 3);
        EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("Vyroba..."));
        EXPECT_EQ(menu->actions()[1]->text(), QStringLiteral("Vynulovat pocet kusu"));
        EXPECT_EQ(menu->actions()[2]->text(), QStringLiteral("Zakazky..."));
        AnswerNextBox(QStringLiteral("Ano"));
        menu->actions()[1]->trigger();
        menu->close();
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2),
                            counter->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(counter, &event);
    EXPECT_TRUE(WaitFor([&] { return menuSeen; }));
    EXPECT_TRUE(WaitFor([&] { return Pieces() == QStringLiteral("Kusu: 0"); }))
        << Pieces().toStdString();
    // Written at once, not only at the close: a crash now must not bring the old count back.
    EXPECT_TRUE(folder.Read(QStringLiteral("Setup.ini")).contains("Kusu=0"))
        << folder.Read(QStringLiteral("Setup.ini")).toStdString();
    form->close();
    form.reset();
    EXPECT_TRUE(folder.Read(QStringLiteral("Setup.ini")).contains("Kusu=0"));
}

}  // namespace
}  // namespace tarkelo::testing
