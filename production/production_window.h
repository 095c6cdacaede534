#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "job/number_format.h"
#include "record/production_record.h"

class QBarSeries;
class QChartView;
class QComboBox;
class QFileDialog;
class QLabel;
class QPushButton;
class QTableWidget;

namespace tarkelo {

// The production window "Vyroba", a top-level window of its own beside the main form: the runs of
// the record in a table (newest first; all, today, this week or one job), their totals per day and
// per job, the pieces per hour of the last shift as a bar chart, and "Export CSV" of the runs
// shown in the locale's spreadsheet conventions. The record is read once when the window opens
// (and again with Reload); the choices filter what was read. A record that is missing or cannot be
// read is named in the window, which then shows nothing else.
class ProductionWindow : public QWidget {
    Q_OBJECT
  public:
    enum class Choice { All, Today, ThisWeek, Job };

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
    QComboBox* ChoiceBox() const { return choice_; }
    QComboBox* JobBox() const { return job_; }
    QPushButton* ExportButton() const { return export_; }
    QFileDialog* CsvDialog() const { return csvDialog_; }

  private:
    void ShowChosen();
    void ShowHours(const std::vector<std::int64_t>& lastShift);
    void WriteCsv(const QString& path);
    void SayError(const std::string& text);

    std::string recordPath_;
    NumberFormat format_;
    std::function<std::int64_t()> nowMs_;
    std::vector<RunRow> all_;    // the whole record, newest first
    std::vector<RunRow> shown_;  // the runs the choice takes

    QComboBox* choice_;
    QComboBox* job_;
    QPushButton* export_;
    QLabel* message_;
    QTableWidget* runs_;
    QTableWidget* days_;
    QTableWidget* jobs_;
    QChartView* chart_;
    QBarSeries* hours_;
    QFileDialog* csvDialog_;
};

}  // namespace tarkelo
