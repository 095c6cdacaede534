#pragma once

#include <QAbstractListModel>
#include <QListView>
#include <QStringList>
#include <string>
#include <string_view>
#include <vector>

namespace tarkelo {

// The lines of ListBox1, the running list. Byte strings are held as Latin-1 text, so every byte
// comes back as it went in.
class RunningListModel : public QAbstractListModel {
    Q_OBJECT
  public:
    using QAbstractListModel::QAbstractListModel;

    void Fill(const std::vector<std::string>& lines);
    int Count() const { return int(lines_.size()); }
    std::string Line(int index) const;
    void SetLine(int index, std::string_view text);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

  private:
    QStringList lines_;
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
    QItemSelectionModel::SelectionFlags selectionCommand(
        const QModelIndex& index, const QEvent* event = nullptr) const override;
};

}  // namespace tarkelo
