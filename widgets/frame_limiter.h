#pragma once

#include <QElapsedTimer>
#include <QObject>

class QTimer;
class QWidget;

namespace tarkelo {

// Holds back a window's redraws to at most one a frame: an UpdateRequest that comes sooner than
// kFrameMs after the last redraw is swallowed and asked for again at the frame's end, gathering
// what changes meanwhile. Installed on the window it is made for (its parent).
class FrameLimiter : public QObject {
    Q_OBJECT

  public:
    // At the fastest tick the motor labels and the running list change every 10 ms, and each
    // change was drawn: about 100 frames a second of 0.4-0.6 ms each, the largest part of the
    // window's processor time. At most twelve and a half frames a second (about 0.5 ms each)
    // still show every state long enough to be read, and a change after a quiet spell, such as a
    // key typed into the editor or a click on a button, is drawn at once.
    static constexpr qint64 kFrameMs = 80;

    explicit FrameLimiter(QWidget* window);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* window_;
    QElapsedTimer frameClock_;
    qint64 lastFrame_ = -1;
    QTimer* frameTimer_;
};

}  // namespace tarkelo
