#include "widgets/lamp_shape.h"

#include <QPainter>
#include <algorithm>

namespace tarkelo {

LampShape::LampShape(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
}

void LampShape::SetBrush(QColor color) {
    if (color != brush_) {
        brush_ = color;
        update();
    }
}

void LampShape::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(brush_);
    // A circle centred in the shape's box, as wide as the smaller side.
    const int side = std::min(width(), height()) - 1;
    const QRectF circle((width() - 1 - side) / 2.0 + 0.5, (height() - 1 - side) / 2.0 + 0.5, side,
                        side);
    painter.drawEllipse(circle);
}

}  // namespace tarkelo
