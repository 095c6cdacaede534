/*
 * Caches prepared texts by their string, for one font at a time.
 */
#include "widgets/laid_text.h"

#include <QFontMetricsF>
#include <cmath>

namespace tarkelo {

// The returned reference points into laid_, so use it before the next call, which may insert or
// clear.
const LaidTexts::Laid& LaidTexts::Get(const QString& text, const QFont& font) {
    if (font != font_ || laid_.size() >= most_) {
        laid_.clear();
        font_ = font;
    }
    auto found = laid_.constFind(text);
    if (found != laid_.constEnd())
        return *found;
    Laid laid;
    laid.text = QStaticText(text);
    laid.text.setTextFormat(Qt::PlainText);
    laid.text.setPerformanceHint(QStaticText::AggressiveCaching);
    laid.text.prepare(QTransform(), font);
    laid.width = int(std::ceil(QFontMetricsF(font).horizontalAdvance(text)));
    return *laid_.insert(text, laid);
}

}  // namespace tarkelo
