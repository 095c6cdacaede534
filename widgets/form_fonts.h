#pragma once

#include <QFont>

namespace tarkelo {

// The window's font: "Tahoma", 11 pixels high at 96 dots per inch. Where the system has no
// Tahoma, the metric-compatible one that Debian ships with fonts-wine is loaded from where it
// is installed, so the labels keep their sizes.
QFont WindowFont(qreal dotsPerInch = 96);
// The log's font: "Courier New", 11 pixels, or the metric-compatible Liberation Mono.
QFont LogFont(qreal dotsPerInch = 96);

// The factor for every place and size at a screen density: the layout is drawn for 96 dots per
// inch, where a line of the window's font is 13 pixels high; at another density the font height
// is scaled by the ratio of the densities and the layout by the ratio of the line heights.
qreal LayoutScale(qreal dotsPerInch);

// The font's pixel height at a density: 11 pixels at 96 dots per inch.
int FontPixelHeight(qreal dotsPerInch);

}  // namespace tarkelo
