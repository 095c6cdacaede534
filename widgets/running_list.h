#pragma once

#include <QAbstractListModel>
#include <QBasicTimer>
#include <QElapsedTimer>
#include <QListView>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "job/line_list.h"
#include "widgets/code_page.h"

namespace tarkelo {

// The lines of ListBox1, the running list, held as bytes in one buffer (a 1 M-line job costs
// about 33 MB); only the rows on screen become text, one character per byte in the editor's code
// page.
class RunningListModel : public QAbstractListModel {
    Q_OBJECT
  public:
    using QAbstractListModel::QAbstractListModel;

    void Fill(LineList lines);
    int Count() const { return int(lines_.Size()); }
    std::string Line(int index) const;
    void SetLine(int index, std::string_view text);
    void SetCodePage(CodePage page);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

  private:
    LineList lines_;
    CodePage codePage_ = CodePage::Latin1;
};

// ListBox1: one selected line at most, rows 13 pixels high. A click below the last row keeps the
// selection, as the selection is the sequencer's position and only a click on a line moves it.
// While the run steps on by itself the operator's keys and clicks leave the selection alone (the
// wheel still scrolls); typing never jumps to a line that starts with the letter typed.
//
// The run moves the selection at every advance, up to a hundred times a second at the fastest
// tick; the selection itself always follows at once (SelectedRow is exact), but the view shows it
// (draws the rows, scrolls to the line) at most once every kShowEveryMs while the list is locked.
// A change after a quiet spell, and every change while unlocked (the operator's own), shows at
// once.
class RunningListView : public QListView {
    Q_OBJECT
  public:
    static constexpr int kShowEveryMs = 250;

    explicit RunningListView(QWidget* parent = nullptr);

    // The selected row, -1 when none.
    int SelectedRow() const;
    // Selects the row and scrolls it into sight; -1 clears the selection.
    void SelectRow(int row);

    // Asked at each key and click: true while only the run may move the selection.
    void SetSelectionLocked(std::function<bool()> locked) { locked_ = std::move(locked); }

    void keyboardSearch(const QString& search) override;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void selectionChanged(const QItemSelection& selected,
                          const QItemSelection& deselected) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    bool viewportEvent(QEvent* event) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    QItemSelectionModel::SelectionFlags selectionCommand(
        const QModelIndex& index, const QEvent* event = nullptr) const override;

  private:
    bool Locked() const { return locked_ && locked_(); }
    // Whether the selection the run moves to now waits for the next showing.
    bool HoldBack();
    // Draws the rows again when the view is behind the selection; true if it was.
    bool DrawAllIfBehind();

    std::function<bool()> locked_;
    QBasicTimer showTimer_;
    QElapsedTimer lastShown_;
    bool holdingBack_ = false;  // while a held-back selection change is being made
    bool behind_ = false;       // the rows drawn are not the selection's
};

}  // namespace tarkelo
