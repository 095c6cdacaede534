#pragma once

#include <QElapsedTimer>
#include <QListView>
#include <QTimer>

namespace tarkelo {

// ListBox2: shows the communication log. Rows are 14 pixels high, nothing is ever selected, and
// only the rows in sight are drawn. The list follows the newest line while the operator looks at
// the bottom; once they scroll up it stays where they put it, and it follows again when they
// scroll back to the bottom (End, the wheel, the scroll bar).
//
// The list may hold millions of rows, so the view places rows by arithmetic (row * 14) instead
// of the list view's own layout, which walks every row again after each insertion.
class LogListView : public QListView {
    Q_OBJECT
  public:
    static constexpr int kRowHeight = 14;
    // While lines keep coming, the scroll range follows them at most this often: redrawing the
    // scroll bar on every line would cost the tick more than the lines themselves.
    static constexpr int kRangeUpdateMs = 500;

    explicit LogListView(QWidget* parent = nullptr);

    QRect visualRect(const QModelIndex& index) const override;
    QModelIndex indexAt(const QPoint& point) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    void doItemsLayout() override;
    // Typing on the list would search every row; the log has no use for it.
    void keyboardSearch(const QString& search) override;
    // Whether new lines scroll into sight: the operator has not scrolled up from the bottom.
    bool FollowsNewest() const { return followsNewest_; }

  signals:
    // A double-click anywhere on the list, on a row or on the empty area below the rows.
    void DoubleClicked();

  protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    // The arrow, page, Home and End keys scroll the list; there is no cursor row to move.
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void updateGeometries() override;
    QSize viewportSizeHint() const override;

    int horizontalOffset() const override;
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex& index) const override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;

  protected slots:
    void rowsInserted(const QModelIndex& parent, int start, int end) override;
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;

  private:
    int Rows() const;
    // The rows [first, last] in viewport coordinates.
    QRect RowsRect(int first, int last) const;
    void ScheduleRangeUpdate();
    // Sets the scroll position for the view's own reasons (rows dropped, the range followed),
    // which leave the operator's choice of following as it is.
    void MoveItself(qint64 value);
    void OperatorMoved(int value);

    QTimer rangeTimer_;
    // Set while the scroll position follows rows dropped above the ones in sight.
    bool followingDroppedRows_ = false;
    bool movingItself_ = false;
    bool followsNewest_ = true;
    QElapsedTimer sinceRangeUpdate_;
};

}  // namespace tarkelo
