#include "widgets/status_bar.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QMenu>
#include <QPainter>

namespace tarkelo {

namespace {

const QColor kAlarmColour(255, 0, 0);

QString Separator() {
    return QString::fromLatin1(kStatusSeparator.data(), qsizetype(kStatusSeparator.size()));
}

}  // namespace

StatusFields::StatusFields(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(true);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void StatusFields::Show(const std::vector<StatusField>& fields) {
    if (fields == fields_)
        return;
    fields_ = fields;
    update();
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
    for (std::size_t i = 0; i < fields_.size() && x < width(); ++i) {
        if (i > 0)
            draw(separator, text);
        draw(QString::fromLatin1(fields_[i].text), fields_[i].alarm ? kAlarmColour : text);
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
        menu->popup(pieces_->mapToGlobal(at));
    });
}

void RunStatusBar::Show(const std::vector<StatusField>& fields, std::int64_t pieces) {
    status_->Show(fields);
    const QString count = QStringLiteral("Kusu: %1").arg(pieces);
    if (pieces_->text() != count)
        pieces_->setText(count);
}

}  // namespace tarkelo
