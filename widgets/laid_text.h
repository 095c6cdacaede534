#pragma once

#include <QFont>
#include <QHash>
#include <QStaticText>
#include <QString>

namespace tarkelo {

// Plain texts laid out once for QPainter::drawStaticText, in one font. The texts the window
// draws at the tick (motor states, status fields, running-list rows) come from a handful of
// strings, and laying each out again at every paint was most of their drawing. A change of font
// starts afresh, and past `most` texts the oldest are dropped all at once.
class LaidTexts {
  public:
    struct Laid {
        QStaticText text;
        int width = 0;  // the text's advance rounded up: the width of a label sized to it
    };

    explicit LaidTexts(qsizetype most) : most_(most) {}
    const Laid& Get(const QString& text, const QFont& font);

  private:
    qsizetype most_;
    QFont font_;
    QHash<QString, Laid> laid_;
};

}  // namespace tarkelo
