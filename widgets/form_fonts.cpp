/*
 * Builds the window's and the log's fonts at a pixel size worked out from the screen density, and
 * derives the layout's scale from the window font's measured line height.
 */
#include "widgets/form_fonts.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace tarkelo {

namespace {

constexpr int kFontPixels = 11;

// The static makes the search run once in the process, whether or not a Tahoma was found.
void LoadTahomaOnce() {
    static const bool loaded = [] {
        if (QFontDatabase::hasFamily(QStringLiteral("Tahoma"))) {
            return true;
        }
        const QString wineTahoma = QStringLiteral("/usr/share/wine/fonts/tahoma.ttf");
        return QFile::exists(wineTahoma) && QFontDatabase::addApplicationFont(wineTahoma) >= 0;
    }();
    (void)loaded;
}

QFont PixelFont(const QStringList& families, qreal dotsPerInch) {
    QFont font;
    font.setFamilies(families);
    font.setPixelSize(FontPixelHeight(dotsPerInch));
    font.setWeight(QFont::Normal);
    font.setStyle(QFont::StyleNormal);
    return font;
}

}  // namespace

// At 144 dots per inch 11 * 144 / 96 = 16.5 rounds to 17. The minimum of 1 is there because Qt
// refuses a pixel size of zero or less.
int FontPixelHeight(qreal dotsPerInch) {
    return std::max(1, int(std::lround(kFontPixels * dotsPerInch / 96.0)));
}

QFont WindowFont(qreal dotsPerInch) {
    LoadTahomaOnce();
    return PixelFont({QStringLiteral("Tahoma")}, dotsPerInch);
}

QFont LogFont(qreal dotsPerInch) {
    return PixelFont({QStringLiteral("Courier New"), QStringLiteral("Liberation Mono")},
                     dotsPerInch);
}

// Font heights are whole pixels, so this ratio can differ from the ratio of the densities.
qreal LayoutScale(qreal dotsPerInch) {
    if (std::abs(dotsPerInch - 96.0) < 0.5) {
        return 1.0;
    }
    // The line heights of the same font at both densities; at 96 dots per inch it is the 13
    // pixels the layout was drawn for.
    const int base = QFontMetrics(WindowFont(96)).height();
    const int scaled = QFontMetrics(WindowFont(dotsPerInch)).height();
    return base > 0 ? qreal(scaled) / base : 1.0;
}

}  // namespace tarkelo
