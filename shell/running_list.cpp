/*
 * Presents a long list of byte lines in a Qt view whose single selected row can be read and set
 * from code. The model turns a line into text only when the view asks for it; Fill replaces
 * everything through a model reset, while SetLine announces one changed row. The view fixes the
 * row height and keeps a selection when a click hits no row.
 */
#include "shell/running_list.h"

#include <QStyledItemDelegate>

namespace tarkelo {

namespace {

constexpr int kRowHeight = 13;

class FixedRowDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {QStyledItemDelegate::sizeHint(option, index).width(), kRowHeight};
    }
};

}  // namespace

void RunningListModel::Fill(LineList lines) {
    // A reset makes an attached view drop its selection, so a caller that wants a row selected
    // must select it after Fill.
    beginResetModel();
    lines_ = std::move(lines);
    endResetModel();
}

std::string RunningListModel::Line(int index) const {
    return std::string(lines_.At(std::size_t(index)));
}

void RunningListModel::SetLine(int index, std::string_view text) {
    // No range check is made here: -1, which SelectedRow returns for no selection, would become
    // the largest size_t.
    lines_.Replace(std::size_t(index), text);
    const QModelIndex changed = createIndex(index, 0);
    emit dataChanged(changed, changed, {Qt::DisplayRole});
}

int RunningListModel::rowCount(const QModelIndex& parent) const {
    // The list is flat, so a row asked for its own children has none.
    return parent.isValid() ? 0 : Count();
}

QVariant RunningListModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= Count()) {
        return {};
    }
    const std::string_view line = lines_.At(std::size_t(index.row()));
    return QString::fromLatin1(line.data(), qsizetype(line.size()));
}

RunningListView::RunningListView(QWidget* parent) : QListView(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The view may measure one row and use its size for the rest, which holds for the height
    // because the delegate gives the same one to every row.
    setUniformItemSizes(true);
    // A filled list lays out its rows in batches between events: laying out the 1.5 M rows of a
    // big job at once took about 38 ms of the tick's time.
    setLayoutMode(QListView::Batched);
    // At this size 1.5 million rows take 15 batches.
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
    // A row past the end clears the selection as -1 does: with 10 rows, 9 is the last that can be
    // selected.
    if (row < 0 || model() == nullptr || row >= model()->rowCount()) {
        selectionModel()->clearSelection();
        return;
    }
    const QModelIndex index = model()->index(row, 0);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    scrollTo(index);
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

}  // namespace tarkelo
