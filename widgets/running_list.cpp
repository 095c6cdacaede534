#include "widgets/running_list.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <utility>

#include "widgets/code_page_text.h"
#include "widgets/laid_text.h"

namespace tarkelo {

namespace {

constexpr int kRowHeight = 13;

// Rows of one line of text, drawn as the style draws a plain item: the selection's colours,
// the text after the style's margin and centred in the row, a focus frame on the current row.
// Each text is laid out once and kept: at the fastest tick the list repaints on every advance,
// and laying its rows out again each time was its largest cost (about 0.2 ms a repaint).
class FixedRowDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // A looping job rewrites its LOOP line's count at every pass, and the list lays its rows
        // out again after each change, asking the size of the same sample row each time: the
        // style lays that text out anew for each answer, most of what a pass cost the list. The
        // rows show only their text, so a width follows from the text and the font alone.
        const QString text = index.data().toString();
        if (!widthKnown_ || text != widthText_ || option.font != widthFont_) {
            widthKnown_ = true;
            widthText_ = text;
            widthFont_ = option.font;
            width_ = QStyledItemDelegate::sizeHint(option, index).width();
        }
        return {width_, kRowHeight};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const QWidget* view = option.widget;
        const QStyle* style = view != nullptr ? view->style() : QApplication::style();
        const QPalette::ColorGroup group =
            !(option.state & QStyle::State_Enabled) ? QPalette::Disabled
            : (option.state & QStyle::State_Active) ? QPalette::Active
                                                    : QPalette::Inactive;
        const bool selected = option.state & QStyle::State_Selected;
        if (selected)
            painter->fillRect(option.rect, option.palette.brush(group, QPalette::Highlight));
        const QStaticText& laid = laid_.Get(index.data().toString(), option.font).text;
        if (option.font != lineHeightFont_) {
            lineHeightFont_ = option.font;
            lineHeight_ = QFontMetrics(option.font).height();
        }
        const QPen pen = painter->pen();
        painter->setFont(option.font);
        painter->setPen(
            option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
        const QPointF topLeft(option.rect.left() + margin,
                              option.rect.top() + (option.rect.height() - lineHeight_) / 2);
        // A line wider than its row is cut at the row's margin; nearly all fit, and drawing
        // without a clip is the cheaper path.
        const QRect space = option.rect.adjusted(margin, 0, -margin, 0);
        if (topLeft.x() + laid.size().width() > space.right() + 1) {
            painter->save();
            painter->setClipRect(space);
            painter->drawStaticText(topLeft, laid);
            painter->restore();
        } else {
            painter->drawStaticText(topLeft, laid);
        }
        painter->setPen(pen);
        if (option.state & QStyle::State_HasFocus) {
            QStyleOptionFocusRect focus;
            focus.QStyleOption::operator=(option);
            focus.backgroundColor =
                option.palette.color(group, selected ? QPalette::Highlight : QPalette::Base);
            style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, view);
        }
    }

  private:
    mutable LaidTexts laid_{1024};
    mutable QFont lineHeightFont_;
    mutable int lineHeight_ = 0;
    mutable bool widthKnown_ = false;
    mutable QString widthText_;
    mutable QFont widthFont_;
    mutable int width_ = 0;
};

}  // namespace

void RunningListModel::Fill(LineList lines) {
    beginResetModel();
    lines_ = std::move(lines);
    endResetModel();
}

std::string RunningListModel::Line(int index) const {
    return std::string(lines_.At(std::size_t(index)));
}

void RunningListModel::SetLine(int index, std::string_view text) {
    lines_.Replace(std::size_t(index), text);
    const QModelIndex changed = createIndex(index, 0);
    emit dataChanged(changed, changed, {Qt::DisplayRole});
}

void RunningListModel::SetCodePage(CodePage page) {
    codePage_ = page;
    if (Count() > 0)  // the rows show other characters; the selection stays
        emit dataChanged(index(0), index(Count() - 1), {Qt::DisplayRole});
}

int RunningListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : Count();
}

QVariant RunningListModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= Count()) {
        return {};
    }
    const std::string_view line = lines_.At(std::size_t(index.row()));
    return BytesToText(line, codePage_);
}

RunningListView::RunningListView(QWidget* parent) : QListView(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(true);
    // A filled list lays out its rows in batches between events: laying out the 1.5 M rows of a
    // big job at once took about 38 ms of the tick's time.
    setLayoutMode(QListView::Batched);
    setBatchSize(100000);
    setTextElideMode(Qt::ElideNone);
    setItemDelegate(new FixedRowDelegate(this));
}

int RunningListView::SelectedRow() const {
    if (selectionModel() == nullptr) {
        return -1;
    }
    const QModelIndexList rows = selectionModel()->selectedIndexes();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void RunningListView::SelectRow(int row) {
    if (selectionModel() == nullptr) {
        return;
    }
    if (row < 0 || model() == nullptr || row >= model()->rowCount()) {
        selectionModel()->clearSelection();  // the run's end shows at once
        DrawAllIfBehind();
        return;
    }
    const QModelIndex index = model()->index(row, 0);
    if (HoldBack()) {
        holdingBack_ = true;
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        holdingBack_ = false;
        return;
    }
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    scrollTo(index);
    DrawAllIfBehind();
}

bool RunningListView::HoldBack() {
    if (!Locked())
        return false;
    const qint64 since = lastShown_.isValid() ? lastShown_.elapsed() : qint64{kShowEveryMs};
    if (since >= kShowEveryMs) {
        lastShown_.start();
        return false;
    }
    behind_ = true;
    if (!showTimer_.isActive())
        showTimer_.start(int(kShowEveryMs - since), this);
    return true;
}

bool RunningListView::DrawAllIfBehind() {
    showTimer_.stop();
    if (!std::exchange(behind_, false))
        return false;
    // Which rows were drawn selected since the last showing is not kept: all are drawn again.
    viewport()->update();
    return true;
}

void RunningListView::timerEvent(QTimerEvent* event) {
    if (event->timerId() != showTimer_.timerId()) {
        QListView::timerEvent(event);
        return;
    }
    lastShown_.start();
    if (DrawAllIfBehind() && currentIndex().isValid())
        scrollTo(currentIndex());
}

void RunningListView::selectionChanged(const QItemSelection& selected,
                                       const QItemSelection& deselected) {
    if (!holdingBack_)
        QListView::selectionChanged(selected, deselected);
}

void RunningListView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    if (!holdingBack_)
        QListView::currentChanged(current, previous);
}

QRegion RunningListView::visualRegionForSelection(const QItemSelection& selection) const {
    // The rows are one height and follow each other, so the first row's place gives every row's.
    // The list's own way asked for the place of each end of each range, and each of those built
    // a whole style option: the largest part of moving the selection at every advance.
    if (model() == nullptr || model()->rowCount() == 0)
        return {};
    const QRect first = visualRect(model()->index(0, 0));
    QRegion region;
    for (const QItemSelectionRange& range : selection) {
        if (!range.isValid())
            continue;
        const QRect rows(first.left(), first.top() + range.top() * first.height(), first.width(),
                         range.height() * first.height());
        region += rows & viewport()->rect();
    }
    return region;
}

QItemSelectionModel::SelectionFlags RunningListView::selectionCommand(const QModelIndex& index,
                                                                      const QEvent* event) const {
    if (!index.isValid()) {
        return QItemSelectionModel::NoUpdate;
    }
    // Control-click would toggle the line off; here a click always selects the line.
    return event == nullptr ? QListView::selectionCommand(index, event)
                            : QItemSelectionModel::ClearAndSelect;
}

void RunningListView::keyboardSearch(const QString&) {
    // A letter typed into the list would select the next line starting with it: "e" took the
    // run to ENDL and on to M123=STOP* in the middle of a batch. The list is searched by no key.
}

// While locked a key goes on to the group box and the form, which do nothing with it, and a click
// is dropped. The window's shortcut (Esc for "STOP") is matched before the key reaches the list.
void RunningListView::keyPressEvent(QKeyEvent* event) {
    if (Locked()) {
        event->ignore();
        return;
    }
    QListView::keyPressEvent(event);
}

bool RunningListView::viewportEvent(QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
            if (Locked()) {
                event->ignore();
                return true;
            }
            break;
        default:
            break;
    }
    return QListView::viewportEvent(event);
}

}  // namespace tarkelo
