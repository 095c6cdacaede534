#include "log/log_line_delegate.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>
#include <algorithm>
#include <array>
#include <cmath>

namespace tarkelo {

namespace {

QStyle* StyleOf(const QStyleOptionViewItem& option) {
    return option.widget ? option.widget->style() : QApplication::style();
}

// The same text margin as the default delegate, so rows start where they always did.
int TextMargin(const QStyleOptionViewItem& option) {
    return StyleOf(option)->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option.widget) + 1;
}

QColor TextColour(const QStyleOptionViewItem& option) {
    QPalette::ColorGroup group =
        option.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    if (group == QPalette::Normal && !(option.state & QStyle::State_Active))
        group = QPalette::Inactive;
    return option.palette.color(
        group, option.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text);
}

}  // namespace

QFont FramedLabelFont(const QFont& rowFont) {
    // Bold, as thin strokes this small blur to grey; narrowed, so that "CR" and "LF", on every
    // reply, fit two cells.
    QFont label(rowFont);
    label.setPixelSize(std::max(6, QFontInfo(rowFont).pixelSize() * 3 / 4));
    label.setBold(true);
    label.setStretch(80);
    return label;
}

struct LogLineDelegate::Metrics {
    struct Label {
        QString text;
        qreal advance = 0;
        int cells = 0;
    };

    explicit Metrics(const QFont& font) : rowFont(font), labelFont(FramedLabelFont(font)) {
        const QFontMetricsF row(rowFont);
        cell = row.horizontalAdvance(QLatin1Char('M'));
        ascent = row.ascent();
        textHeight = row.ascent() + row.descent();
        fixedPitch = QFontInfo(rowFont).fixedPitch();
        const QFontMetricsF small(labelFont);
        labelCapHeight = small.capHeight();
        for (int byte = 0; byte < 256; ++byte) {
            const std::string_view name = FramedByteLabel(static_cast<unsigned char>(byte));
            if (name.empty())
                continue;
            Label& label = labels[static_cast<std::size_t>(byte)];
            label.text = QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
            label.advance = small.horizontalAdvance(label.text);
            // Room for the label, the frame's two sides and a pixel apart from the neighbours.
            label.cells = std::max(2, static_cast<int>(std::ceil((label.advance + 4) / cell)));
        }
    }

    QFont rowFont;
    QFont labelFont;
    qreal cell = 1;
    qreal ascent = 0;
    qreal textHeight = 0;
    qreal labelCapHeight = 0;
    bool fixedPitch = true;
    std::array<Label, 256> labels;
};

LogLineDelegate::LogLineDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

LogLineDelegate::~LogLineDelegate() = default;

const LogLineDelegate::Metrics& LogLineDelegate::MetricsFor(const QFont& rowFont) const {
    if (!metrics_ || metrics_->rowFont != rowFont)
        metrics_ = std::make_unique<Metrics>(rowFont);
    return *metrics_;
}

std::vector<PlacedRun> LogLineDelegate::Place(const QStyleOptionViewItem& option,
                                              QStringView shown) const {
    const Metrics& m = MetricsFor(option.font);
    const QRect& rect = option.rect;
    const qreal start = rect.left() + TextMargin(option);
    // Only the runs that start inside the row can be seen. A flood makes lines of tens of
    // kilobytes, and laying all of them out made every repaint of the log take 60-200 ms.
    const qreal right = rect.left() + rect.width();
    QStringView inRow = shown;
    if (m.fixedPitch) {
        // Every character takes a cell at least; one more covers a glyph reaching back.
        const auto cells = static_cast<qsizetype>(std::ceil((right - start) / m.cell)) + 1;
        inRow = shown.first(std::clamp<qsizetype>(cells, 0, shown.size()));
    }
    std::vector<PlacedRun> placed;
    int column = 0;
    for (const LogRun& run : SplitLogRow(inRow)) {
        PlacedRun p{run, start + column * m.cell, 0, {}};
        if (p.left >= right)
            break;
        if (run.Framed()) {
            p.cells = m.labels[static_cast<std::size_t>(run.byte)].cells;
            const int left = qRound(p.left);
            const int right = qRound(p.left + p.cells * m.cell);
            p.frame = QRect(left + 1, rect.top() + 1, right - left - 2, rect.height() - 2);
        } else if (m.fixedPitch) {
            p.cells = static_cast<int>(run.length);
        } else {
            // A proportional fallback font: the text takes the cells it covers.
            const qreal width = QFontMetricsF(m.rowFont).horizontalAdvance(
                shown.mid(run.start, run.length).toString());
            p.cells = static_cast<int>(std::ceil(width / m.cell));
        }
        column += p.cells;
        placed.push_back(p);
    }
    return placed;
}

void LogLineDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const Metrics& m = MetricsFor(opt.font);
    const std::vector<PlacedRun> placed = Place(opt, opt.text);

    painter->save();
    painter->setClipRect(opt.rect);
    StyleOf(opt)->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, opt.widget);
    painter->setPen(TextColour(opt));
    painter->setBrush(Qt::NoBrush);
    // Vertically centred as the default delegate centres a line of text.
    const qreal baseline = opt.rect.top() + (opt.rect.height() - m.textHeight) / 2 + m.ascent;
    bool rowFontSet = false;
    for (const PlacedRun& p : placed) {
        if (!p.run.Framed()) {
            if (!rowFontSet) {
                painter->setFont(m.rowFont);
                rowFontSet = true;
            }
            painter->drawText(QPointF(p.left, baseline), opt.text.mid(p.run.start, p.run.length));
            continue;
        }
        const Metrics::Label& label = m.labels[static_cast<std::size_t>(p.run.byte)];
        painter->drawRect(p.frame.adjusted(0, 0, -1, -1));  // the pen's line covers the far edges
        painter->setFont(m.labelFont);
        rowFontSet = false;
        const qreal x = p.frame.left() + (p.frame.width() - label.advance) / 2;
        const qreal y = p.frame.top() + (p.frame.height() + m.labelCapHeight) / 2;
        painter->drawText(QPointF(x, y), label.text);
    }
    painter->restore();
}

}  // namespace tarkelo
