#pragma once

#include <QRect>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "job/number_format.h"
#include "record/production_query.h"
#include "record/production_record.h"

class QBarSeries;
class QChartView;
class QComboBox;
class QFileDialog;
class QLabel;
class QPushButton;
class QTableWidget;
class QTimer;

namespace tarkelo {

class OrderedWorker;

// Where the production window goes (frames in global coordinates): in the first of the strips of
// `available` to the right of, below, to the left of and above `form` that takes it at `least`,
// cut to the strip from `wanted`. Where none does (a small screen), it is made smaller still: the
// biggest such place beside `guarded` (STOP and the status line), so that it never covers them.
QRect PlaceBeside(const QRect& form, const QRect& guarded, const QRect& available,
                  const QSize& wanted, const QSize& least);

// What one reading of the record gives the window.
struct RecordRead {
    std::vector<RunRow> runs;  // newest first
    std::vector<std::int64_t> lastShift;
    std::vector<OrderScrap> scrap;  // every booking, oldest first
    std::string error;              // for the operator, empty when the record was read
    bool operator==(const RecordRead&) const = default;
};
RecordRead ReadRecord(const std::string& path);

// The production window "Vyroba", a top-level window of its own beside the main form: the runs of
// the record in a table (newest first; all, today, this week or one job), their totals per day and
// per job, the pieces per hour of the last shift as a bar chart, and "Export CSV" of the runs
// shown in the locale's spreadsheet conventions. Once the record has runs made for an order, the
// totals per order of the runs shown, and "Zakazka:" to show one order's runs alone. The record is
// read when the window opens (and with Reload), and while it is shown every kFollowMs on a worker
// of its own, so that a run under way is followed piece by piece; the choices filter what was read.
// A record that is missing or cannot be read is named in the window, which then shows nothing else.
class ProductionWindow : public QWidget {
    Q_OBJECT
  public:
    enum class Choice { All, Today, ThisWeek, Job };
    // How often the shown window reads the record again.
    static constexpr int kFollowMs = 500;

    ProductionWindow(std::string recordPath, NumberFormat format, QWidget* parent = nullptr,
                     std::function<std::int64_t()> nowMs = {});
    ~ProductionWindow() override;

    void Reload();
    void Choose(Choice choice, const std::string& jobFile = {});
    // Opens the save dialog; the chosen file gets the runs shown.
    void ExportCsv();

    // The parts, for the tests and the screenshot.
    QTableWidget* RunsTable() const { return runs_; }
    QTableWidget* DayTotalsTable() const { return days_; }
    QTableWidget* JobTotalsTable() const { return jobs_; }
    QBarSeries* HourSeries() const { return hours_; }
    QChartView* HourChart() const { return chart_; }
    QLabel* Message() const { return message_; }
    // The unsure pieces of the runs shown, beside their made ones (UnsureText).
    QLabel* UnsureFigure() const { return unsure_; }
    QComboBox* ChoiceBox() const { return choice_; }
    QComboBox* JobBox() const { return job_; }
    // "vse" and each order the record's runs were made for; hidden, as the orders' table, while
    // no run was made for one.
    QComboBox* OrderBox() const { return order_; }
    QTableWidget* OrderTotalsTable() const { return orders_; }
    QPushButton* ExportButton() const { return export_; }
    // "Export CSV"'s dialog while it is open, else null.
    QFileDialog* CsvDialog() const { return csvDialog_; }

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void Follow();
    void Show(RecordRead read);
    void ShowChosen();
    void ShowHours(const std::vector<std::int64_t>& lastShift);
    void MakeOrderParts();
    void ShowOrderChoices();
    std::optional<std::string> ChosenOrder() const;
    void ShowOrderTotals(const RunChoice& choice);
    void WriteCsv(const QString& path);
    void SayError(const std::string& text);

    std::string recordPath_;
    NumberFormat format_;
    std::function<std::int64_t()> nowMs_;
    RecordRead shownRead_;       // the reading shown: the whole record, newest first
    bool reading_ = false;       // a reading is on the worker
    std::vector<RunRow> shown_;  // the runs the choice takes

    QComboBox* choice_;
    QComboBox* job_;
    QPushButton* export_;
    QLabel* message_;
    QLabel* unsure_;
    QTableWidget* runs_;
    QTableWidget* days_;
    QTableWidget* jobs_;
    QLabel* orderLabel_;
    QComboBox* order_;
    QTableWidget* orders_;
    QChartView* chart_;
    QBarSeries* hours_;
    QFileDialog* csvDialog_ = nullptr;
    QString csvFolder_;  // where the last export's dialog was left
    QTimer* follow_;
    // Last: it ends, with any reading under way, before the members that reading answers to.
    std::unique_ptr<OrderedWorker> worker_;
};

}  // namespace tarkelo
