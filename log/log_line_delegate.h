#pragma once

#include <QFont>
#include <QRect>
#include <QStringView>
#include <QStyledItemDelegate>
#include <memory>
#include <vector>

#include "log/control_bytes.h"

namespace tarkelo {

// The font of the framed bytes' labels: the row's font, smaller, bold and narrower, so that a label
// fits a frame within the row's height, two or three of the row's character cells wide.
QFont FramedLabelFont(const QFont& rowFont);

// A run of a log row where LogLineDelegate draws it.
struct PlacedRun {
    LogRun run;
    qreal left = 0;  // in the row's coordinates
    int cells = 0;   // the run's width, in character cells of the row's font
    QRect frame;     // a framed byte's frame, inside the row; empty for text
};

// Draws a log row on one line: text runs in the row's font and each framed byte as its label in a
// small frame, every run starting on a whole character cell, so the row keeps a fixed pitch with
// any font. The background, colours and clipping are those of the default delegate.
class LogLineDelegate : public QStyledItemDelegate {
  public:
    explicit LogLineDelegate(QObject* parent = nullptr);
    ~LogLineDelegate() override;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

    // Where paint puts the runs of `shown` (a row's DisplayRole text) in option.rect: the runs
    // that start inside it, a text run cut a character past its right edge.
    std::vector<PlacedRun> Place(const QStyleOptionViewItem& option, QStringView shown) const;

  private:
    struct Metrics;
    // Measured once per font: the view paints many rows in the same one.
    const Metrics& MetricsFor(const QFont& rowFont) const;

    mutable std::unique_ptr<Metrics> metrics_;
};

}  // namespace tarkelo
