#pragma once

#include <QListView>

namespace tarkelo {

// ListBox2: shows the communication log. Rows are 14 pixels high, nothing is ever selected,
// adding a line neither selects nor scrolls, and only the rows in sight are drawn.
class LogListView : public QListView {
    Q_OBJECT
  public:
    explicit LogListView(QWidget* parent = nullptr);

  signals:
    // A double-click anywhere on the list, on a row or on the empty area below the rows.
    void DoubleClicked();

  protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

}  // namespace tarkelo
