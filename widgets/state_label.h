#pragma once

#include <QBasicTimer>
#include <QElapsedTimer>
#include <QString>
#include <QWidget>

#include "widgets/laid_text.h"

namespace tarkelo {

// A motor's state label (Label5, Label7, Label9): one line of plain text from the top left in the
// palette's text colour, the label as wide as its text (a narrower text after a moment), as the
// window's other labels are drawn. At the 10 ms tick it changes among a handful of texts; each is
// measured and laid out once. A QLabel also announced every change to its parent's
// layout and shaped its text again on every paint: about a tenth of the window's processor time
// while a job ran.
class StateLabel : public QWidget {
    Q_OBJECT
  public:
    explicit StateLabel(QWidget* parent = nullptr);

    const QString& Text() const { return text_; }
    void SetText(const QString& text);
    // With `inRed`, the texts of a motor that answers Error or Busy are drawn in the alarm red
    // instead of the palette's colour; without it (at first) every text is drawn as a QLabel
    // draws it.
    void SetAlarmsInRed(bool inRed);
    // The colour the text is drawn in now.
    QColor TextColour() const;

    // How long a narrower text stands before the label narrows to it.
    static constexpr int kNarrowAfterMs = 250;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    const LaidTexts::Laid& LaidOut(const QString& text) { return laid_.Get(text, font()); }

    QString text_;
    bool alarmsInRed_ = false;
    LaidTexts laid_{64};
    QBasicTimer narrowing_;
    QElapsedTimer lastNarrower_;
};

}  // namespace tarkelo
