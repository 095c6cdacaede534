// The main window's buttons take Enter as the operators' desktop does: Enter and Return press
// the focused button once, as Space does; a held key does not press it again and again, and
// Enter with a modifier is no press.
#include "widgets/form_button.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>
#include <vector>

namespace tarkelo::testing {
namespace {

struct KeyCase {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    bool autoRepeat;
    int clicks;
};

TEST(FormButton, EnterPressesTheFocusedButtonOnce) {
    const std::vector<KeyCase> cases = {
        {"Return", Qt::Key_Return, Qt::NoModifier, false, 1},
        {"Enter on the keypad", Qt::Key_Enter, Qt::KeypadModifier, false, 1},
        {"Space", Qt::Key_Space, Qt::NoModifier, false, 1},
        {"Return held: a repeat", Qt::Key_Return, Qt::NoModifier, true, 0},
        {"Ctrl+Return", Qt::Key_Return, Qt::ControlModifier, false, 0},
        {"Shift+Return", Qt::Key_Return, Qt::ShiftModifier, false, 0},
        {"a letter", Qt::Key_A, Qt::NoModifier, false, 0},
    };
    FormButton button(QStringLiteral("Start"));
    button.show();
    button.setFocus();
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        QSignalSpy clicks(&button, &QPushButton::clicked);
        if (c.autoRepeat) {
            // What a held key sends after its first press.
            QKeyEvent repeat(QEvent::KeyPress, c.key, c.modifiers, QString(), true);
            QApplication::sendEvent(&button, &repeat);
        } else {
            QTest::keyClick(&button, c.key, c.modifiers);
        }
        EXPECT_EQ(clicks.count(), c.clicks);
    }
}

}  // namespace
}  // namespace tarkelo::testing
