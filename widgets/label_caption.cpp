/*
 * Resizes a label to its caption's width, keeping the height.
 */
#include "widgets/label_caption.h"

#include <QFontMetricsF>
#include <QLabel>
#include <cmath>

namespace tarkelo {

void SetLabelCaption(QLabel& label, const QString& caption) {
    label.setText(caption);
    // Rounded up: 40.2 gives 41, not 40.
    const int width = int(std::ceil(QFontMetricsF(label.font()).horizontalAdvance(caption)));
    label.resize(width, label.height());
}

}  // namespace tarkelo
