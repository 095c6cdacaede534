/*
 * Paints a single plain text that changes often, and tells screen readers when it does. SetText,
 * paintEvent and changeEvent all go through LaidOut, which keeps a prepared layout and width for
 * each text. Those entries are valid for one font only, so a font change empties the cache and
 * measures the current text again.
 */
#include "shell/state_label.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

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
    // The name must match the class's meta-object name, namespace included; null leaves other
    // objects to Qt's remaining factories.
    if (className == QLatin1String("tarkelo::StateLabel") && object->isWidgetType())
        return new StateLabelAccessible(static_cast<StateLabel*>(object));
    return nullptr;
}

// A text seldom seen again is not kept for ever.
constexpr qsizetype kMostTexts = 64;

}  // namespace

StateLabel::StateLabel(QWidget* parent) : QWidget(parent) {
    // The initialiser of this static runs once per process, with the first label made.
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
    // Only the width follows the text; the height stays as set from outside.
    resize(LaidOut(text_).width, height());
    update();
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

const StateLabel::Laid& StateLabel::LaidOut(const QString& text) {
    auto found = laid_.constFind(text);
    if (found != laid_.constEnd())
        return *found;
    // With 64 texts held, the next new one drops them all and starts again with itself. References
    // returned earlier die then, so callers use theirs at once.
    if (laid_.size() >= kMostTexts)
        laid_.clear();
    Laid laid;
    laid.text = QStaticText(text);
    laid.text.setTextFormat(Qt::PlainText);
    laid.text.setPerformanceHint(QStaticText::AggressiveCaching);
    laid.text.prepare(QTransform(), font());
    // Rounded up so that the last character is not cut: 41.2 gives 42.
    laid.width = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(text)));
    return *laid_.insert(text, laid);
}

void StateLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawStaticText(QPointF(0, 0), LaidOut(text_).text);
}

void StateLabel::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        laid_.clear();
        resize(LaidOut(text_).width, height());
        update();
    }
}

}  // namespace tarkelo
