#include "widgets/state_label.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QPainter>
#include <QTimerEvent>
#include <string_view>

#include "link/motor_status.h"
#include "widgets/alarm_colour.h"

namespace tarkelo {

namespace {

// Screen readers read the label's text as they read a QLabel's.
class StateLabelAccessible : public QAccessibleWidget {
  public:
    explicit StateLabelAccessible(StateLabel* label)
        : QAccessibleWidget(label, QAccessible::StaticText) {}
    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name)
            return static_cast<const StateLabel*>(widget())->Text();
        return QAccessibleWidget::text(kind);
    }
};

QAccessibleInterface* AccessibleFor(const QString& className, QObject* object) {
    if (className == QLatin1String("tarkelo::StateLabel") && object->isWidgetType())
        return new StateLabelAccessible(static_cast<StateLabel*>(object));
    return nullptr;
}

}  // namespace

StateLabel::StateLabel(QWidget* parent) : QWidget(parent) {
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(AccessibleFor);
        return true;
    }();
    (void)factoryInstalled;
    setFocusPolicy(Qt::NoFocus);
}

void StateLabel::SetText(const QString& text) {
    if (text == text_)
        return;
    text_ = text;
    // A wider text widens the label at once. A narrower one is drawn in the label as it is, and
    // the label narrows once its text has stood for a moment: while a job runs at the 10 ms tick
    // the states flip between a narrow and a wide text at nearly every tick, and moving the
    // label's edge each time was the larger part of showing a state.
    const int width = LaidOut(text_).width;
    if (width > this->width() || !isVisible()) {
        resize(width, height());
    } else if (width < this->width()) {
        lastNarrower_.start();
        if (!narrowing_.isActive())
            narrowing_.start(kNarrowAfterMs, this);
    }
    update();
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

void StateLabel::SetAlarmsInRed(bool inRed) {
    if (inRed == alarmsInRed_)
        return;
    alarmsInRed_ = inRed;
    update();
}

QColor StateLabel::TextColour() const {
    // A motor that is moving or has failed is what the operator watches for; a greyed label (the
    // port closed, its text the last one heard) stays grey.
    const QColor own = palette().color(QPalette::WindowText);
    if (!alarmsInRed_ || own == palette().color(QPalette::Disabled, QPalette::WindowText))
        return own;
    const auto named = [this](MotorStatus status) {
        const std::string_view name = MotorStatusName(status);
        return text_ == QLatin1String(name.data(), qsizetype(name.size()));
    };
    if (named(MotorStatus::Error) || named(MotorStatus::Busy))
        return AlarmColour();
    return own;
}

void StateLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(TextColour());
    painter.drawStaticText(QPointF(0, 0), LaidOut(text_).text);
}

void StateLabel::timerEvent(QTimerEvent* event) {
    if (event->timerId() != narrowing_.timerId()) {
        QWidget::timerEvent(event);
        return;
    }
    const qint64 stood = lastNarrower_.elapsed();
    if (stood < kNarrowAfterMs) {
        narrowing_.start(int(kNarrowAfterMs - stood), this);
        return;
    }
    narrowing_.stop();
    resize(LaidOut(text_).width, height());
}

void StateLabel::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        resize(LaidOut(text_).width, height());
        update();
    }
}

}  // namespace tarkelo
