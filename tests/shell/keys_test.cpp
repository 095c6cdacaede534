// Keys and the wheel in the window as the operator uses them: Enter presses the button that has
// the focus (Esc stays "STOP", see run_guard_test.cpp), and the wheel moves the tick slider only
// once the slider has the focus. Against tarkelo-sim, which answers nothing: a run stays at its
// first command, so what was sent shows what a key did.
#include <QFileDialog>
#include <QPushButton>
#include <QSlider>
#include <QWheelEvent>
#include <functional>
#include <memory>
#include <vector>

#include "window_fixture.h"

namespace tarkelo::testing {
namespace {

struct ButtonCase {
    const char* button;
    bool startFirst;                                 // a run is under way when Enter comes
    std::function<bool(SimulatedMachine&)> pressed;  // what shows that the button was pressed
};

TEST(WindowKeys, EnterPressesTheFocusedButton) {
    const std::vector<ButtonCase> cases = {
        {"Button4",  // Start
         false, [](SimulatedMachine& m) { return m.Commands() == QStringList{"M1=1*"}; }},
        {"Button5",  // Pauza
         true, [](SimulatedMachine& m) { return m.form->Engine().State().Paused; }},
        {"Button8",  // Dal: the next command without an answer
         true, [](SimulatedMachine& m) { return m.Commands().size() == 2; }},
        {"Button7",  // STOP
         true,
         [](SimulatedMachine& m) {
             return m.form->Adapter().StartEnabled() && m.simulator->TraceHas("RX", "M123=STOP*");
         }},
    };
    for (const ButtonCase& c : cases) {
        SCOPED_TRACE(c.button);
        SimulatedMachine machine;
        ASSERT_TRUE(machine.Open(kThreeLines, {"--silent"}));
        if (c.startFirst) {
            Click(machine.Button("Button4"));
            ASSERT_TRUE(WaitFor([&] { return machine.Commands().size() == 1; }));
        }
        ASSERT_TRUE(Focus(machine.Button(c.button)));
        PressKey(Qt::Key_Return);
        EXPECT_TRUE(WaitFor([&] { return c.pressed(machine); })) << Str(machine.Commands());
    }
}

// "Nacist" and "Ulozit" open their dialogs on Enter, the keypad's Enter too.
TEST(WindowKeys, EnterOnNacistAndUlozitOpensTheirDialogs) {
    SimulatedMachine machine;
    ASSERT_TRUE(machine.Open(kThreeLines, {"--silent"}));
    for (const char* button : {"Button2", "Button3"}) {
        SCOPED_TRACE(button);
        auto opened = std::make_shared<QString>();
        OnNextModalBetweenTicks<QFileDialog>(*machine.ticks, [opened](QFileDialog& dialog) {
            *opened = dialog.objectName();
            dialog.reject();
        });
        ASSERT_TRUE(Activate(*machine.form));  // back from the dialog before
        ASSERT_TRUE(Focus(machine.Button(button)));
        PressKey(Qt::Key_Enter);
        ASSERT_TRUE(WaitFor([&] { return !opened->isEmpty(); }));
        EXPECT_EQ(Str(*opened), std::string(button) == "Button2" ? "OpenDialog1" : "SaveDialog1");
    }
}

// A wheel turned by `notches` over the middle of `target` (positive: away from the operator).
void TurnWheel(QWidget& target, int notches) {
    const QPointF at = QRectF(target.rect()).center();
    QWheelEvent wheel(at, target.mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&target, &wheel);
}

// The wheel over the slider changes the tick interval only once the slider has the focus, as
// after a click or Tab on it; turned on the way to the log it changes nothing.
TEST(WindowKeys, TheWheelMovesTheTickSliderOnlyWithTheFocus) {
    TempDir folder;
    auto form = MakeForm(folder);
    form->show();
    ASSERT_TRUE(Activate(*form));
    auto* slider = Control<QSlider>(*form, "TrackBar1");
    struct WheelCase {
        const char* name;
        QWidget* focus;
        bool moves;
    };
    const std::vector<WheelCase> cases = {
        {"focus in the editor's place", Control<QWidget>(*form, "ListBox1"), false},
        {"focus on Start", Control<QWidget>(*form, "Button4"), false},
        {"focus on the slider", slider, true},
    };
    for (const WheelCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Focus(c.focus));
        const int position = slider->value();
        const int interval = form->Adapter().TickInterval();
        TurnWheel(*slider, position > slider->minimum() ? -1 : 1);
        EXPECT_EQ(slider->value() != position, c.moves);
        EXPECT_EQ(form->Adapter().TickInterval() != interval, c.moves);
    }
}

}  // namespace
}  // namespace tarkelo::testing
