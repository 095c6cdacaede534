#pragma once

#include <QStatusBar>
#include <cstdint>
#include <functional>
#include <vector>

#include "run/run_status.h"
#include "widgets/laid_text.h"

class QLabel;

namespace tarkelo {

// The status fields, drawn one after another with the separator between them, alarm fields in
// red, from the left and centred in the height. Too narrow for them all, it leaves out the fields
// that may give way (StatusField::shed), and only then cuts off what still does not fit; the
// tooltip holds the whole line. Opaque, and it
// never asks the bar for a new layout: a new status is one repaint of this widget. A rich-text
// label laid its text out again for the bar's layout at every change, about 2 ms each, four
// times a second.
class StatusFields : public QWidget {
    Q_OBJECT
  public:
    explicit StatusFields(QWidget* parent);

    void Show(const std::vector<StatusField>& fields);
    const std::vector<StatusField>& Fields() const { return fields_; }
    // The fields as the operator reads them, with the separators.
    QString PlainText() const;

    // The fields drawn at the present width, in order.
    std::vector<StatusField> ShownFields() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    qreal TextWidth(const QString& text) const;

    std::vector<StatusField> fields_;
    mutable LaidTexts laid_{
        64};  // the run time and the reply's age change every drawing, the rest seldom
};

// The run status line under the form: the status fields on the left (alarm fields in red) and the
// piece counter "Kusu: n" on the right, whose context menu opens the production window, resets
// the counter and opens the orders window. It spans its parent's width: a wider window gives the
// fields more room.
class RunStatusBar : public QStatusBar {
    Q_OBJECT
  public:
    explicit RunStatusBar(QWidget* parent);

    // Redraws only what changed, so an unchanged status costs no repaint.
    void Show(const std::vector<StatusField>& fields, std::int64_t pieces);
    // Bound by the window: the operator chose "Vynulovat" in the counter's menu (the window asks
    // before it resets).
    std::function<void()> OnResetPieces;
    // Bound by the window: the operator chose "Vyroba..." in the counter's menu.
    std::function<void()> OnShowProduction;
    // Bound by the window: the operator chose "Zakazky..." in the counter's menu.
    std::function<void()> OnShowOrders;

    StatusFields* StatusLabel() const { return status_; }
    QLabel* PiecesLabel() const { return pieces_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void FollowParentWidth();

    StatusFields* status_;
    QLabel* pieces_;
};

// The status bar's height on the form drawn for 96 dots per inch: one line of the window's font.
inline constexpr int kStatusBarHeight = 20;

}  // namespace tarkelo
