/*
 * Makes a plain Enter or Return click the button; other keys, and Enter with Shift, Ctrl or Alt,
 * go to QPushButton.
 */
#include "widgets/form_button.h"

#include <QKeyEvent>

namespace tarkelo {

void FormButton::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (!enter || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        QPushButton::keyPressEvent(event);
        return;
    }
    event->accept();
    if (!event->isAutoRepeat())
        click();
}

}  // namespace tarkelo
