#pragma once

#include <QAbstractListModel>
#include <QListView>
#include <string>
#include <string_view>
#include <vector>

#include "job/line_list.h"

namespace tarkelo {

// The lines of ListBox1, the running list, held as bytes in one buffer (a 1 M-line job costs
// about 33 MB); only the rows on screen become text, one character per byte.
class RunningListModel : public QAbstractListModel {
    Q_OBJECT
  public:
    using QAbstractListModel::QAbstractListModel;

    void Fill(LineList lines);
    int Count() const { return int(lines_.Size()); }
    std::string Line(int index) const;
    void SetLine(int index, std::string_view text);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

  private:
    LineList lines_;
};

// ListBox1: one selected line at most, rows 13 pixels high. A click below the last row keeps the
// selection, as the selection is the sequencer's position and only a click on a line moves it.
class RunningListView : public QListView {
    Q_OBJECT
  public:
    explicit RunningListView(QWidget* parent = nullptr);

    // The selected row, -1 when none.
    int SelectedRow() const;
    // Selects the row and scrolls it into sight; -1 clears the selection.
    void SelectRow(int row);

  protected:
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    QItemSelectionModel::SelectionFlags selectionCommand(
        const QModelIndex& index, const QEvent* event = nullptr) const override;
};

}  // namespace tarkelo
