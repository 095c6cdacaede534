/*
 * Filters wheel events by focus: an ignored one propagates to the parent widget.
 */
#include "widgets/tick_slider.h"

#include <QWheelEvent>

namespace tarkelo {

void TickSlider::wheelEvent(QWheelEvent* event) {
    if (!hasFocus()) {
        event->ignore();
        return;
    }
    QSlider::wheelEvent(event);
}

}  // namespace tarkelo
