// What keeps the machine from moving by accident: keys and clicks on the running list during a
// run change nothing (while paused they choose the line to go on from), and Esc presses "STOP"
// wherever the focus is. Against tarkelo-sim, which answers nothing: the run steps on only at
// "Dal", so what was sent shows where the run stood.
#include <QLineEdit>
#include <QPushButton>
#include <functional>

#include "log/log_view.h"
#include "widgets/job_editor.h"
#include "widgets/running_list.h"
#include "window_fixture.h"

namespace tarkelo::testing {
namespace {

const QByteArray kLoopJob = "M1=1*\r\nM1=2*\r\nLOOP\r\nM2=3*\r\nENDL\r\nM1=4*\r\nM1=5*\r\n";

void ClickRow(RunningListView* list, int row, bool twice = false) {
    const QPoint place = list->visualRect(list->model()->index(row, 0)).center();
    if (twice)
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, place);
    else
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, place);
}

TEST(RunningListDuringARun, KeysAndClicksChangeNothingAndSendNothing) {
    SimulatedMachine machine;
    ASSERT_TRUE(machine.Open(kLoopJob, {"--silent"}));
    TForm1& form = *machine.form;
    auto* list = Control<RunningListView>(form, "ListBox1");
    Click(machine.Button("Button4"));
    ASSERT_TRUE(WaitFor([&] { return machine.Commands().size() == 1 && list->isVisible(); }));

    ClickRow(list, 4);  // "ENDL"
    ClickRow(list, 6, true);
    ASSERT_TRUE(Focus(list));
    // "e" would search the list for "ENDL", "m" for the next line starting with M.
    TypeText(QStringLiteral("em"));
    for (const Qt::Key key : {Qt::Key_Home, Qt::Key_End, Qt::Key_Down, Qt::Key_Up, Qt::Key_PageDown,
                              Qt::Key_Space, Qt::Key_Return}) {
        PressKey(key);
    }
    EXPECT_EQ(form.Adapter().Selection(), 0);
    ASSERT_TRUE(machine.TicksGoOn());
    EXPECT_EQ(machine.Commands(), QStringList{"M1=1*"});

    // The run is where it was: "Dal" takes the second line.
    Click(machine.Button("Button8"));
    ASSERT_TRUE(WaitFor([&] { return machine.Commands().size() == 2; }));
    EXPECT_EQ(machine.Commands().last(), QStringLiteral("M1=2*"));
    EXPECT_EQ(form.Adapter().Selection(), 1);
    EXPECT_TRUE(WaitFor([&] { return machine.simulator->TraceHas("RX", "M1=2*"); }));
    EXPECT_FALSE(machine.simulator->TraceHas("RX", "M123=STOP*"));
}

TEST(RunningListWhilePaused, TheKeysAndAClickChooseTheLineToGoOnFrom) {
    SimulatedMachine machine;
    ASSERT_TRUE(
        machine.Open("M1=1*\r\nM1=2*\r\nM1=3*\r\nM1=4*\r\nM1=5*\r\nM1=6*\r\n", {"--silent"}));
    TForm1& form = *machine.form;
    auto* list = Control<RunningListView>(form, "ListBox1");
    // "Start" while paused begins afresh and stays paused, with the running list shown.
    Click(machine.Button("Button4"));
    ASSERT_TRUE(WaitFor([&] { return machine.Commands().size() == 1; }));
    Click(machine.Button("Button5"));
    AnswerNextBox(QStringLiteral("Ano"));  // "Zacit davku znovu od 1. kusu?"
    Click(machine.Button("Button4"));
    ASSERT_TRUE(form.Engine().State().Paused);
    ASSERT_TRUE(WaitFor([&] { return machine.Commands().size() == 2 && list->isVisible(); }));
    ASSERT_TRUE(Activate(form));  // again, once the question is answered
    ASSERT_TRUE(Focus(list));

    const std::pair<Qt::Key, int> keys[] = {
        {Qt::Key_Down, 1}, {Qt::Key_Down, 2}, {Qt::Key_End, 5}, {Qt::Key_Up, 4}, {Qt::Key_Home, 0}};
    for (const auto& [key, row] : keys) {
        PressKey(key);
        EXPECT_EQ(form.Adapter().Selection(), row) << QTest::toString(QKeySequence(key));
    }
    TypeText(QStringLiteral("m"));
    EXPECT_EQ(form.Adapter().Selection(), 0) << "typed m";
    ClickRow(list, 3);
    EXPECT_EQ(form.Adapter().Selection(), 3);

    Click(machine.Button("Button5"));  // goes on
    Click(machine.Button("Button8"));
    ASSERT_TRUE(WaitFor([&] { return machine.Commands().size() == 3; }))
        << Str(machine.Commands()) << " line " << form.Adapter().Selection() << " paused "
        << form.Engine().State().Paused;
    EXPECT_EQ(machine.Commands(), (QStringList{"M1=1*", "M1=1*", "M1=5*"}));
}

TEST(StopKey, EscPressesStopWhereverTheFocusIs) {
    struct Case {
        const char* control;
        bool pauseFirst;  // the editor is seen only while paused
    };
    const Case cases[] = {
        {"ListBox1", false}, {"ListBox2", false},  {"Edit2", false}, {"Edit1", false},
        {"Button8", false},  {"TrackBar1", false}, {"Memo1", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        SimulatedMachine machine;
        ASSERT_TRUE(machine.Open(kThreeLines, {"--silent"}));
        TForm1& form = *machine.form;
        Click(machine.Button("Button4"));
        if (c.pauseFirst)
            Click(machine.Button("Button5"));
        auto* control = Control<QWidget>(form, c.control);
        ASSERT_TRUE(
            WaitFor([&] { return machine.Commands().size() == 1 && control->isVisible(); }));
        ASSERT_TRUE(Focus(control));

        PressKey(Qt::Key_Escape);
        EXPECT_TRUE(form.Adapter().StartEnabled());
        EXPECT_FALSE(form.Adapter().PauseEnabled());
        EXPECT_EQ(form.Adapter().Selection(), -1);
        EXPECT_TRUE(WaitFor([&] { return machine.simulator->TraceHas("RX", "M123=STOP*"); }));
        EXPECT_EQ(machine.Commands(), (QStringList{"M1=1*", "M123=STOP*"}));
    }
}

}  // namespace
}  // namespace tarkelo::testing
