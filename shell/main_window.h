#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "job/number_format.h"
#include "record/production_record.h"
#include "run/problem_sink.h"
#include "run/run_view.h"
#include "settings/settings.h"
#include "shell/form_adapter.h"
#include "shell/form_layout.h"
#include "shell/handler_guard.h"

class QTimer;

namespace tarkelo {

class CommunicationLog;
class InterruptedRun;
class RunRecorder;
class JobFileDialogs;
class PortField;
class PortLink;
class OrderRun;
class OrdersWindow;
struct JobOfTheForm;
class ProductionWindow;
struct OrderToLoad;
class RunEngine;
class RunStatusBar;
class StatusTelemetry;
class TComPort;

// Where the window finds its settings file and how it reads real numbers.
struct FormOptions {
    std::function<std::string()> settingsPath = SettingsPath;
    bool createSettingsFolder = false;  // the user's own folder, made on the first save
    NumberFormat numberFormat;          // the regional decimal separator in the program
    qreal dotsPerInch = 0;              // 0: the primary screen's density
    bool keepRecord = true;             // the production record beside the settings file
    std::string startOrder;             // --order: the order loaded at start-up, not started
};
// The options the program runs with: the settings file `settingsFile` names, or the one
// LocateSettings finds when it is empty; the user's locale.
FormOptions ProgramFormOptions(const std::string& settingsFile = {});

// The one window: it owns the controls, the timers, the serial port and the run engine, and binds
// each event to its handler. The handlers hand the work to the run engine, the port link, the job
// file and settings units; whatever error escapes a handler is shown in the error box and never
// reaches the event loop.
class TForm1 : public QWidget {
    Q_OBJECT
  public:
    explicit TForm1(FormOptions options = ProgramFormOptions(), QWidget* parent = nullptr);
    ~TForm1() override;

    // Start-up and shutdown.
    void FormCreate();
    void FormShow();
    void FormClose();
    // A close that nobody can answer (a signal, the session's logout): the same as the close
    // button, and when the settings cannot be saved the error goes to standard error and the
    // program ends with status 1.
    void CloseUnattended();

    // Handlers bound to the controls' events.
    void Edit1Change();
    void Button1Click();  // "Zmenit"
    void Button2Click();  // "Nacist"
    void Button3Click();  // "Ulozit"
    void Button4Click();  // "Start"
    void Button5Click();  // "Pauza"
    void Button6Click();  // "Restart"
    void Button7Click();  // "STOP"
    void Button8Click();  // "Dal"
    void ListBox2DblClick();
    void TrackBar1Change(int position);
    void Timer1Timer();
    void Timer2Timer();
    void ComPortRxChar(int count);
    // Draws the status line; StatusTimer calls it four times a second.
    void UpdateStatus();
    // Resets the piece counter; the counter's menu asks first (AskResetPieces).
    void ResetPieces();
    void AskResetPieces();
    // "Vyroba..." in the piece counter's menu and Ctrl+P: the production window, opened on the
    // record of this settings file (or brought to the front and read again).
    void ShowProduction();
    // "Zakazky..." in the piece counter's menu and Ctrl+K: the orders window beside the form.
    void ShowOrders();
    // "Nacist zakazku": the order's article into the editor and the fields, "Pocet cyklu" what is
    // still to make; refused while a run goes, edits not yet saved asked about first. Not started.
    void LoadOrder(const OrderToLoad& order);
    void PortOpenChanged(bool open, bool deviceGone);

    // The parts, for whoever watches the window (the tests, the tools).
    // True while a job file chosen in "Nacist" or "Ulozit" is still being read or written.
    bool JobFileBusy() const;
    RunEngine& Engine() const { return *engine_; }
    FormAdapter& Adapter() { return adapter_; }
    const FormAdapter& Adapter() const { return adapter_; }
    const FormControls& Controls() const { return c_; }
    TComPort& ComPort() { return *comPort_; }
    CommunicationLog& Log() { return *log_; }
    RunStatusBar& StatusBar() const { return *statusBar_; }
    ProductionWindow* Production() const { return production_; }
    OrdersWindow* Orders() const { return orders_; }
    // The order the next run is made for; none before the window is shown.
    const OrderRun* LoadedOrder() const { return orderRun_.get(); }
    // The production record's writer; none before the window is shown or with keepRecord off.
    RunRecorder* Recorder() const { return recorder_.get(); }
    // The production record's file for this window's settings file.
    std::string RecordFile() const;

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void BindEvents();
    // The run's watchers beside the status line, made and added to the engine's listeners in
    // this one place: the run journal, then the production record. Their failures go to the
    // status line through NoteSink; the telemetry, made in FormCreate, through its own sink.
    void WatchRun();
    // What start-up does once the editor holds the remembered job (or there is none).
    void RememberedJobTaken();
    // The question whether to continue an interrupted run, once the window is on screen.
    void AskToContinue();
    // A sink whose texts become the status line's note at the next drawing; any thread.
    ProblemSink NoteSink();
    // The status line's red field while the tick period is shorter than the port's baud rate
    // lets the motors answer; the run itself is left as set. None on a pseudo-terminal.
    void AddTickLimitAlarm(RunView& view) const;
    void CentreOnDesktop();
    // The caption, marked " *" while the editor holds edits that are in no file.
    void ShowCaption(bool unsaved);
    // The order of the record's last run, when that run did not end: its order and article for
    // the continuation the journal may offer, the article's job in the editor when it is the job
    // the run ran (true then). At start-up, before the journal is checked against the editor.
    bool TakeOrderOfInterruptedRun(const std::optional<RunRow>& lastRecorded);
    // --order: the order loaded at start-up; a failure goes to the status line.
    void LoadStartOrder();
    // The loaded order changed: the caption, and the orders window (the order after `finished`
    // selected when its run ran to its end).
    void OrderChanged(const std::string& finished);
    // The editor's job and the fields an article sets, as "Ulozit jako artikl..." takes them.
    JobOfTheForm CurrentJob() const;
    // Whether "Nacist zakazku" may put the order in: a reason it may not, empty when it may.
    std::string OrderRefusal(const OrderToLoad& order) const;
    // The operator's close (the close button, the desktop's close key): asked first while a run
    // is under way or edits are unsaved. False keeps the window open. A close the program asks
    // for (a test, a tool) is not asked.
    bool CloseAgreed();
    // "Start" during a pause begins the batch again: asked first. False: nothing happens.
    bool StartAgreed();
    // The code page Setup.ini names (an unknown one is named in the status line), else the one
    // the user's locale writes in.
    void UseCodePageOfSettings();
    std::string SettingsFile() const { return options_.settingsPath(); }
    // The settings file, its folder made first when it is the user's own and still missing.
    std::string SavingSettingsFile() const;

    FormOptions options_;
    FormControls c_;
    FormAdapter adapter_;
    HandlerGuard guard_;

    TComPort* comPort_ = nullptr;
    CommunicationLog* log_ = nullptr;
    std::unique_ptr<RunEngine> engine_;
    std::unique_ptr<PortLink> portLink_;
    // Failures told by the run's watchers, waiting for the next drawing; outlives the watchers,
    // whose threads may tell one until they end.
    struct ReportedProblems;
    std::unique_ptr<ReportedProblems> problems_;
    PortField* portField_ = nullptr;  // owned by Edit1
    RunStatusBar* statusBar_ = nullptr;
    ProductionWindow* production_ = nullptr;  // made on its first opening
    OrdersWindow* orders_ = nullptr;          // made on its first opening
    std::unique_ptr<OrderRun> orderRun_;      // the order the runs are made for
    QTimer* statusTimer_ = nullptr;
    std::unique_ptr<JobFileDialogs> jobFiles_;     // "Nacist" and "Ulozit"
    std::unique_ptr<InterruptedRun> interrupted_;  // the run journal
    std::unique_ptr<RunRecorder> recorder_;        // the production record
    std::unique_ptr<StatusTelemetry> telemetry_;   // the state on an MQTT broker; none when off
    std::string telemetryProblem_;                 // why it does not publish; empty while it does
    std::string continueQuestion_;
    bool shown_ = false;
};

}  // namespace tarkelo
