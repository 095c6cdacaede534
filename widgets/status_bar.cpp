#include "widgets/status_bar.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QLabel>
#include <QMenu>
#include <QPainter>

#include "widgets/alarm_colour.h"

namespace tarkelo {

namespace {

QString Separator() {
    return QString::fromLatin1(kStatusSeparator.data(), qsizetype(kStatusSeparator.size()));
}

}  // namespace

StatusFields::StatusFields(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(true);
    // Ignored makes the layout disregard the hint's width, so the text's length never moves the
    // counter.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void StatusFields::Show(const std::vector<StatusField>& fields) {
    if (fields == fields_)
        return;
    fields_ = fields;
    setToolTip(PlainText());
    update();
}

qreal StatusFields::TextWidth(const QString& text) const {
    return laid_.Get(text, font()).text.size().width();
}

std::vector<StatusField> StatusFields::ShownFields() const {
    std::vector<StatusField> shown = fields_;
    const qreal separator = TextWidth(Separator());
    const auto lineWidth = [&] {
        qreal sum = 0;
        for (const StatusField& field : shown) sum += TextWidth(QString::fromLatin1(field.text));
        return sum + separator * qreal(shown.empty() ? 0 : shown.size() - 1);
    };
    while (lineWidth() > width()) {
        // The lowest rank gives way first; of equal ranks the later field.
        auto drop = shown.end();
        for (auto it = shown.begin(); it != shown.end(); ++it)
            if (it->shed > 0 && (drop == shown.end() || it->shed <= drop->shed))
                drop = it;
        if (drop == shown.end())
            break;
        shown.erase(drop);
    }
    return shown;
}

QString StatusFields::PlainText() const {
    QString text;
    for (const StatusField& field : fields_) {
        if (!text.isEmpty())
            text += Separator();
        text += QString::fromLatin1(field.text);
    }
    return text;
}

QSize StatusFields::sizeHint() const {
    // Also the minimum size: the zero width lets the window become narrower than the text.
    return {0, fontMetrics().height()};
}

void StatusFields::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(font());
    const QFontMetricsF metrics(font());
    const qreal top = (height() - metrics.height()) / 2;
    const QColor text = palette().color(QPalette::WindowText);
    const QString separator = Separator();
    qreal x = 0;
    auto draw = [&](const QString& piece, const QColor& colour) {
        const QStaticText& laid = laid_.Get(piece, font()).text;
        painter.setPen(colour);
        painter.drawStaticText(QPointF(x, top), laid);
        x += laid.size().width();
    };
    const std::vector<StatusField> shown = ShownFields();
    for (std::size_t i = 0; i < shown.size() && x < width(); ++i) {
        if (i > 0)
            draw(separator, text);
        draw(QString::fromLatin1(shown[i].text), shown[i].alarm ? AlarmColour() : text);
    }
}

RunStatusBar::RunStatusBar(QWidget* parent) : QStatusBar(parent) {
    setObjectName(QStringLiteral("StatusBar1"));
    setSizeGripEnabled(false);
    status_ = new StatusFields(this);
    status_->setObjectName(QStringLiteral("StatusText"));
    addWidget(status_, 1);
    pieces_ = new QLabel(this);
    pieces_->setObjectName(QStringLiteral("PieceCounter"));
    pieces_->setContextMenuPolicy(Qt::CustomContextMenu);
    addPermanentWidget(pieces_);
    connect(pieces_, &QLabel::customContextMenuRequested, this, [this](const QPoint& at) {
        // Opened without a loop of its own, so a menu asked for while the tick lets waiting
        // events run does not hold the tick while it is up.
        auto* menu = new QMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->setObjectName(QStringLiteral("PieceCounterMenu"));
        // "Vyroba..." first: the item under the pointer is the one that loses nothing, and the
        // reset below it is asked once more (OnResetPieces).
        menu->addAction(QStringLiteral("Vyroba..."), this, [this] {
            if (OnShowProduction)
                OnShowProduction();
        });
        menu->addAction(QStringLiteral("Vynulovat pocet kusu"), this, [this] {
            if (OnResetPieces)
                OnResetPieces();
        });
        // Last, so that the reset keeps its place one item below the pointer's.
        menu->addAction(QStringLiteral("Zakazky..."), this, [this] {
            if (OnShowOrders)
                OnShowOrders();
        });
        menu->popup(pieces_->mapToGlobal(at));
    });
    if (parent != nullptr)
        parent->installEventFilter(this);
}

bool RunStatusBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        FollowParentWidth();
    return QStatusBar::eventFilter(watched, event);
}

void RunStatusBar::FollowParentWidth() {
    // The bar keeps its place and height under the form; only its width follows the window.
    const int wanted = parentWidget()->width() - x();
    if (wanted != width())
        setGeometry(x(), y(), wanted, height());
}

void RunStatusBar::Show(const std::vector<StatusField>& fields, std::int64_t pieces) {
    status_->Show(fields);
    const QString count = QStringLiteral("Kusu: %1").arg(pieces);
    if (pieces_->text() != count)
        pieces_->setText(count);
}

}  // namespace tarkelo
