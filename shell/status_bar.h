#pragma once

#include <QStatusBar>
#include <cstdint>
#include <functional>
#include <vector>

#include "job/run_status.h"

class QLabel;

namespace tarkelo {

// The run status line under the form: the status fields on the left (alarm fields in red) and the
// piece counter "Kusu: n" on the right, whose context menu resets it.
class RunStatusBar : public QStatusBar {
    Q_OBJECT
  public:
    explicit RunStatusBar(QWidget* parent);

    // Redraws only what changed, so an unchanged status costs no repaint.
    void Show(const std::vector<StatusField>& fields, std::int64_t pieces);
    // Bound by the window: the operator chose "Vynulovat" in the counter's menu.
    std::function<void()> OnResetPieces;

    QLabel* StatusLabel() const { return status_; }
    QLabel* PiecesLabel() const { return pieces_; }

  private:
    QLabel* status_;
    QLabel* pieces_;
};

// The status bar's height on the form drawn for 96 dots per inch: one line of the window's font.
inline constexpr int kStatusBarHeight = 20;

}  // namespace tarkelo
