#pragma once

#include <QPushButton>

namespace tarkelo {

// A push button of the main window. Enter and Return press the focused button, as Space does:
// the operators come from a desktop where that is the habit, and a button of a dialog does it
// too (there as its default). One press is one click: a held key's repeats are dropped, so a
// held Enter on "Start" or "Dal" does not fire again and again.
class FormButton : public QPushButton {
    Q_OBJECT
  public:
    using QPushButton::QPushButton;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace tarkelo
