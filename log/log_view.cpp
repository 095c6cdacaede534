#include "log/log_view.h"

#include <QFont>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <limits>

#include "log/log_line_delegate.h"

namespace tarkelo {

namespace {

int ClampToInt(qint64 value) {
    return static_cast<int>(std::clamp<qint64>(value, std::numeric_limits<int>::min(),
                                               std::numeric_limits<int>::max()));
}

}  // namespace

LogListView::LogListView(QWidget* parent) : QListView(parent) {
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    font.setPixelSize(11);
    setFont(font);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAutoScroll(false);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll bar fills its whole place with its groove, so what lies under it (the list's
    // frame and the group box, whose frame image is costly) is not drawn again when it moves.
    verticalScrollBar()->setAttribute(Qt::WA_OpaquePaintEvent);
    setWordWrap(false);
    setTextElideMode(Qt::ElideNone);
    // Draws control bytes as framed labels: no installed font has their Unicode pictures.
    setItemDelegate(new LogLineDelegate(this));
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this](int value) { OperatorMoved(value); });
    rangeTimer_.setSingleShot(true);
    connect(&rangeTimer_, &QTimer::timeout, this, [this] {
        sinceRangeUpdate_.start();
        updateGeometries();
    });
}

int LogListView::Rows() const {
    return model() ? model()->rowCount(rootIndex()) : 0;
}

QRect LogListView::RowsRect(int first, int last) const {
    // Far-off rows are clipped to just outside the viewport so the int rectangle cannot wrap.
    const qint64 top = qint64{first} * kRowHeight - verticalOffset();
    const qint64 bottom = (qint64{last} + 1) * kRowHeight - verticalOffset();
    const qint64 limit = qint64{viewport()->height()} + kRowHeight;
    const int clippedTop = ClampToInt(std::clamp<qint64>(top, -kRowHeight, limit));
    const int clippedBottom = ClampToInt(std::clamp<qint64>(bottom, -kRowHeight, limit));
    return QRect(0, clippedTop, viewport()->width(), clippedBottom - clippedTop);
}

QRect LogListView::visualRect(const QModelIndex& index) const {
    if (!index.isValid() || index.parent() != rootIndex() || index.column() != modelColumn()) {
        return {};
    }
    return RowsRect(index.row(), index.row());
}

QModelIndex LogListView::indexAt(const QPoint& point) const {
    if (point.y() < 0 || point.x() < 0 || point.x() >= viewport()->width())
        return {};
    const qint64 row = (qint64{point.y()} + verticalOffset()) / kRowHeight;
    if (row >= Rows())
        return {};
    return model()->index(static_cast<int>(row), modelColumn(), rootIndex());
}

void LogListView::scrollTo(const QModelIndex& index, ScrollHint hint) {
    if (!index.isValid() || index.parent() != rootIndex())
        return;
    const qint64 top = qint64{index.row()} * kRowHeight;
    const qint64 page = viewport()->height();
    const qint64 value = verticalScrollBar()->value();
    qint64 target = value;
    switch (hint) {
        case EnsureVisible:
            if (top < value) {
                target = top;
            } else if (top + kRowHeight > value + page) {
                target = top + kRowHeight - page;
            }
            break;
        case PositionAtTop:
            target = top;
            break;
        case PositionAtBottom:
            target = top + kRowHeight - page;
            break;
        case PositionAtCenter:
            target = top - (page - kRowHeight) / 2;
            break;
    }
    verticalScrollBar()->setValue(ClampToInt(target));
}

void LogListView::doItemsLayout() {
    // Rows sit at row * 14, so a layout is only the scroll range and a repaint.
    updateGeometries();
    viewport()->update();
}

void LogListView::keyboardSearch(const QString&) {}

void LogListView::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
    emit DoubleClicked();
}

void LogListView::keyPressEvent(QKeyEvent* event) {
    QAbstractSlider::SliderAction action = QAbstractSlider::SliderNoAction;
    switch (event->key()) {
        case Qt::Key_Up:
            action = QAbstractSlider::SliderSingleStepSub;
            break;
        case Qt::Key_Down:
            action = QAbstractSlider::SliderSingleStepAdd;
            break;
        case Qt::Key_PageUp:
            action = QAbstractSlider::SliderPageStepSub;
            break;
        case Qt::Key_PageDown:
            action = QAbstractSlider::SliderPageStepAdd;
            break;
        case Qt::Key_Home:
            action = QAbstractSlider::SliderToMinimum;
            break;
        case Qt::Key_End:
            action = QAbstractSlider::SliderToMaximum;
            break;
        default:
            QListView::keyPressEvent(event);
            return;
    }
    verticalScrollBar()->triggerAction(action);
    event->accept();
}

void LogListView::paintEvent(QPaintEvent* event) {
    if (!model())
        return;
    const int rows = Rows();
    const QRect area = event->rect();
    const qint64 offset = verticalOffset();
    const qint64 first = std::max<qint64>(0, (offset + area.top()) / kRowHeight);
    const qint64 last = std::min<qint64>(rows - 1, (offset + area.bottom()) / kRowHeight);
    if (first > last)
        return;

    QPainter painter(viewport());
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_MouseOver);
    for (qint64 row = first; row <= last; ++row) {
        const QModelIndex index = model()->index(static_cast<int>(row), modelColumn(), rootIndex());
        option.rect = RowsRect(static_cast<int>(row), static_cast<int>(row));
        itemDelegateForIndex(index)->paint(&painter, option, index);
    }
}

void LogListView::resizeEvent(QResizeEvent* event) {
    // Skips the list view's relayout of every row; the scroll range is all that changes.
    QAbstractItemView::resizeEvent(event);
}

void LogListView::scrollContentsBy(int dx, int dy) {
    if (!followingDroppedRows_)
        viewport()->scroll(dx, dy);
}

void LogListView::updateGeometries() {
    const qint64 content = qint64{Rows()} * kRowHeight;
    const int page = viewport()->height();
    QScrollBar* bar = verticalScrollBar();
    bar->setSingleStep(kRowHeight);
    bar->setPageStep(page);
    const bool follow = followsNewest_;
    {
        // A range that shrinks under the position moves it; that is no move of the operator's.
        movingItself_ = true;
        bar->setRange(0, ClampToInt(std::max<qint64>(0, content - page)));
        movingItself_ = false;
    }
    // Rows that all fit leave nothing to scroll up from: the next ones are followed.
    followsNewest_ = follow || bar->maximum() == 0;
    // Not while the operator drags the handle: it would jump away under the mouse.
    if (followsNewest_ && !bar->isSliderDown())
        MoveItself(bar->maximum());
    horizontalScrollBar()->setRange(0, 0);
    QAbstractItemView::updateGeometries();
}

QSize LogListView::viewportSizeHint() const {
    return QAbstractItemView::viewportSizeHint();
}

int LogListView::horizontalOffset() const {
    return 0;
}

int LogListView::verticalOffset() const {
    return verticalScrollBar()->value();
}

bool LogListView::isIndexHidden(const QModelIndex&) const {
    return false;
}

QModelIndex LogListView::moveCursor(CursorAction, Qt::KeyboardModifiers) {
    return {};
}

void LogListView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) {
    if (!model() || !selectionModel())
        return;
    const QRect inView = rect.normalized();
    const qint64 offset = verticalOffset();
    const qint64 first = std::max<qint64>(0, (offset + inView.top()) / kRowHeight);
    const qint64 last = std::min<qint64>(Rows() - 1, (offset + inView.bottom()) / kRowHeight);
    QItemSelection selection;
    if (first <= last) {
        selection.select(model()->index(static_cast<int>(first), modelColumn(), rootIndex()),
                         model()->index(static_cast<int>(last), modelColumn(), rootIndex()));
    }
    selectionModel()->select(selection, command);
}

QRegion LogListView::visualRegionForSelection(const QItemSelection& selection) const {
    QRegion region;
    for (const QItemSelectionRange& range : selection) {
        if (range.parent() != rootIndex())
            continue;
        region += RowsRect(range.top(), range.bottom()).intersected(viewport()->rect());
    }
    return region;
}

void LogListView::MoveItself(qint64 value) {
    movingItself_ = true;
    verticalScrollBar()->setValue(ClampToInt(value));
    movingItself_ = false;
}

void LogListView::OperatorMoved(int value) {
    if (!movingItself_)
        followsNewest_ = value >= verticalScrollBar()->maximum();
}

void LogListView::ScheduleRangeUpdate() {
    // Many rows may arrive before the event loop runs again; the range is set once for all, and
    // no sooner than kRangeUpdateMs after the last time.
    if (rangeTimer_.isActive())
        return;
    const qint64 since =
        sinceRangeUpdate_.isValid() ? sinceRangeUpdate_.elapsed() : qint64{kRangeUpdateMs};
    rangeTimer_.start(static_cast<int>(std::max<qint64>(0, kRangeUpdateMs - since)));
}

void LogListView::rowsInserted(const QModelIndex& parent, int start, int end) {
    // Selects nothing and scrolls only with the scroll range (kRangeUpdateMs later, to the bottom
    // if the newest line is followed); rows now in sight are drawn.
    QAbstractItemView::rowsInserted(parent, start, end);
    if (parent != rootIndex())
        return;
    ScheduleRangeUpdate();
    const QRect changed =
        RowsRect(start, std::max(end, Rows() - 1)).intersected(viewport()->rect());
    if (!changed.isEmpty())
        viewport()->update(changed);
}

void LogListView::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) {
    QAbstractItemView::rowsAboutToBeRemoved(parent, start, end);
    if (parent != rootIndex())
        return;
    // Rows dropped above the ones in sight take the scroll position with them, so the operator
    // keeps looking at the same lines.
    const qint64 value = verticalScrollBar()->value();
    const qint64 removedTop = qint64{start} * kRowHeight;
    const qint64 removedBottom = (qint64{end} + 1) * kRowHeight;
    ScheduleRangeUpdate();
    if (removedBottom <= value) {
        // The same lines stay at the same pixels: nothing in sight is drawn again. A full
        // repaint here cost a flood at the log's budget one repaint per dropped block.
        followingDroppedRows_ = true;
        MoveItself(value - (removedBottom - removedTop));
        followingDroppedRows_ = false;
        return;
    }
    if (removedTop >= value + viewport()->height())
        return;  // all below the rows in sight
    if (removedTop < value)
        MoveItself(removedTop);
    viewport()->update();
}

}  // namespace tarkelo
