#pragma once

#include <QPoint>
#include <QString>
#include <QToolTip>
#include <QWidget>

namespace tarkelo::testing {

// What an input showed in a tooltip (the operator's message for a refused character), read right
// after it. A tooltip only hides 300 ms after the next key, so the probe puts a known text up
// first: that text still there, or no tooltip at all, means the input showed nothing.
class TooltipProbe {
  public:
    explicit TooltipProbe(QWidget& where) {
        QToolTip::showText(where.mapToGlobal(QPoint(0, 0)), Marker(), &where);
    }
    QString Shown() const {
        const QString text = QToolTip::isVisible() ? QToolTip::text() : QString();
        return text == Marker() ? QString() : text;
    }

  private:
    static QString Marker() { return QStringLiteral("(nothing shown yet)"); }
};

}  // namespace tarkelo::testing
