/*
 * Shows the status fields as one rich-text line and the piece count as a permanent label beside
 * it. Show builds both texts on each call but touches a label only when its text differs. Choosing
 * the entry in the count's menu just calls OnResetPieces; the number drawn changes with a later
 * Show.
 */
#include "shell/status_bar.h"

#include <QLabel>
#include <QMenu>

namespace tarkelo {

namespace {

QString FieldsHtml(const std::vector<StatusField>& fields) {
    QString html;
    for (const StatusField& field : fields) {
        // The separator goes in only once there is text before it, so an empty first field leaves
        // no separator at the start.
        if (!html.isEmpty())
            html +=
                QString::fromLatin1(kStatusSeparator.data(), qsizetype(kStatusSeparator.size()));
        // The label reads rich text, so a "<" in a field would otherwise start a tag.
        const QString text = QString::fromLatin1(field.text).toHtmlEscaped();
        html += field.alarm ? QStringLiteral("<span style=\"color:#ff0000\">") + text +
                                  QStringLiteral("</span>")
                            : text;
    }
    return html;
}

}  // namespace

RunStatusBar::RunStatusBar(QWidget* parent) : QStatusBar(parent) {
    setObjectName(QStringLiteral("StatusBar1"));
    setSizeGripEnabled(false);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("StatusText"));
    status_->setTextFormat(Qt::RichText);
    // A new text never moves the bar's layout, so a drawing is one repaint of this label.
    status_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    addWidget(status_, 1);
    pieces_ = new QLabel(this);
    pieces_->setObjectName(QStringLiteral("PieceCounter"));
    pieces_->setContextMenuPolicy(Qt::CustomContextMenu);
    addPermanentWidget(pieces_);
    connect(pieces_, &QLabel::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        menu.setObjectName(QStringLiteral("PieceCounterMenu"));
        menu.addAction(QStringLiteral("Vynulovat pocet kusu"), this, [this] {
            // The callback is looked up when the entry is chosen, so it may be set after
            // construction or left empty.
            if (OnResetPieces)
                OnResetPieces();
        });
        // exec returns only after the menu closes, so the menu can live on the stack.
        menu.exec(pieces_->mapToGlobal(at));
    });
}

void RunStatusBar::Show(const std::vector<StatusField>& fields, std::int64_t pieces) {
    const QString html = FieldsHtml(fields);
    if (status_->text() != html)
        status_->setText(html);
    const QString count = QStringLiteral("Kusu: %1").arg(pieces);
    if (pieces_->text() != count)
        pieces_->setText(count);
}

}  // namespace tarkelo
