#include "widgets/frame_limiter.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace tarkelo {

FrameLimiter::FrameLimiter(QWidget* window)
    : QObject(window), window_(window), frameTimer_(new QTimer(this)) {
    frameClock_.start();
    frameTimer_->setSingleShot(true);
    frameTimer_->setTimerType(Qt::PreciseTimer);
    connect(frameTimer_, &QTimer::timeout, this, [this] {
        QCoreApplication::postEvent(window_, new QEvent(QEvent::UpdateRequest),
                                    Qt::LowEventPriority);
    });
}

bool FrameLimiter::eventFilter(QObject* watched, QEvent* event) {
    // Qt asks for one redraw of everything that changed; one that comes sooner than a frame
    // after the last waits for the frame's end, gathering what changes meanwhile.
    if (watched == window_ && event->type() == QEvent::UpdateRequest) {
        const qint64 now = frameClock_.elapsed();
        if (lastFrame_ >= 0 && now - lastFrame_ < kFrameMs) {
            if (!frameTimer_->isActive())
                frameTimer_->start(int(kFrameMs - (now - lastFrame_)));
            return true;
        }
        lastFrame_ = now;
    }
    return false;
}

}  // namespace tarkelo
