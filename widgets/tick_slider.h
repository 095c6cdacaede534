#pragma once

#include <QSlider>

namespace tarkelo {

// The tick interval's slider ("Pauza mezi prikazy"). The mouse wheel moves it only while it has
// the focus: a wheel turned over it on the way to the log (which lies just above it) would
// otherwise change the machine's pace unseen. Without the focus the wheel is left to the window.
class TickSlider : public QSlider {
    Q_OBJECT
  public:
    using QSlider::QSlider;

  protected:
    void wheelEvent(QWheelEvent* event) override;
};

}  // namespace tarkelo
