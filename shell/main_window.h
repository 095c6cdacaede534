#pragma once

#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "job/number_format.h"
#include "job/parameters.h"
#include "job/run_status.h"
#include "job/sequencer.h"
#include "job/sequencer_controls.h"
#include "link/link_state.h"
#include "port/port_link.h"
#include "settings/settings.h"
#include "shell/form_layout.h"
#include "widgets/status_bar.h"

class QLabel;
class QLineEdit;

namespace tarkelo {

class CommunicationLog;
class FileWorker;
class ControllerProtocol;
class PortField;
class TComPort;

// Where the window finds its settings file and how it reads real numbers.
struct FormOptions {
    std::function<std::string()> settingsPath = SettingsPath;
    bool createSettingsFolder = false;  // the user's own folder, made on the first save
    NumberFormat numberFormat;          // the regional decimal separator in the program
    qreal dotsPerInch = 0;              // 0: the primary screen's density
};
// The options the program runs with: the settings file `settingsFile` names, or the one
// LocateSettings finds when it is empty; the user's locale.
FormOptions ProgramFormOptions(const std::string& settingsFile = {});

// The one window: it owns every control, the timers, the dialogs, the serial port and the run-time
// state, and binds each event to its handler. The handlers hand the work to the sequencer, the
// controller protocol, the port link, the job file and settings units; whatever error escapes a
// handler is shown in the error box and never reaches the event loop.
class TForm1 : public QWidget,
               public SequencerControls,
               public LinkControls,
               public WindowSettingsTarget {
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
    void ResetPieces();
    void PortOpenChanged(bool open, bool deviceGone);
    // True while a job file chosen in "Nacist" or "Ulozit" is still being read or written.
    bool JobFileBusy() const;

    // The state the sequencer and the protocol share, for whoever watches the window.
    const LinkState& Link() const { return link_; }
    const SequencerState& RunState() const { return run_; }
    const ParameterValues& Values() const { return values_; }
    const FormControls& Controls() const { return c_; }
    TComPort& ComPort() { return *comPort_; }
    CommunicationLog& Log() { return *log_; }
    const RunStatus& Status() const { return *status_; }
    RunStatusBar& StatusBar() const { return *statusBar_; }

    // ParameterFields (through both the sequencer's and the settings' interfaces).
    std::string FieldText(Field field) const override;
    void SetFieldText(Field field, std::string_view text) override;

    // SequencerControls.
    bool StartEnabled() const override;
    void SetStartEnabled(bool enabled) override;
    bool PauseEnabled() const override;
    void SetPauseEnabled(bool enabled) override;
    void SetRunningListVisible(bool visible) override;
    LineList EditorLines() const override;
    int RunningCount() const override;
    std::string RunningLine(int index) const override;
    void SetRunningLine(int index, std::string_view text) override;
    void FillRunningList(LineList lines) override;
    int Selection() const override;
    void SetSelection(int index) override;
    void SetStatusLabel(int motor, std::string_view text) override;
    void ProcessWaitingEvents() override;
    void SetTickInterval(int milliseconds) override;
    void SetTickLabel(std::string_view text) override;

    // LinkControls.
    std::string Edit1Text() const override;
    void SetEdit1Text(std::string text) override;
    void SetButton1Visible(bool visible) override;
    void SetLamp(LampColor color) override;
    void ShowOpenFailedBox(const std::string& detail) override;

    // WindowSettingsTarget.
    std::string JobFileName() const override { return jobFileName_; }
    void SetJobFileName(std::string name) override { jobFileName_ = std::move(name); }
    int TrackBarPosition() const override;
    void SetTrackBarPosition(int position) override;
    int TickInterval() const override;
    std::optional<std::int64_t> PieceCount() const override { return status_->Pieces(); }
    void SetPieceCount(std::int64_t pieces) override { status_->SetPieces(pieces); }

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    ParameterFields& Fields() { return static_cast<SequencerControls&>(*this); }
    QLineEdit* FieldEdit(Field field) const;
    void BindEvents();
    void SetRunButtonEnabled(QPushButton& button, bool enabled);
    void CentreOnDesktop();
    std::string SettingsFile() const { return options_.settingsPath(); }
    // The settings file, its folder made first when it is the user's own and still missing.
    std::string SavingSettingsFile() const {
        const std::string path = SettingsFile();
        if (options_.createSettingsFolder)
            CreateSettingsFolder(path);
        return path;
    }

    // Runs a handler's steps; an error abandons them at the failing step and comes back as its
    // message.
    template <class Steps>
    static std::optional<std::string> Attempt(Steps&& steps);
    // Shows the error box for a failed handler.
    void Report(const std::optional<std::string>& failure);
    // True when a tick is running: `handler` then runs from the event loop once it has returned.
    bool DeferPastTheTick(std::function<void()> handler);
    template <class Steps>
    void Handle(Steps&& steps) {
        Report(Attempt(std::forward<Steps>(steps)));
    }

    FormOptions options_;
    qreal scale_ = 1;
    FormControls c_;

    // Run-time state.
    TComPort* comPort_ = nullptr;
    LinkState link_;  // PendingCommand, MotorStates, PollMotor, RxBuffer, ReplyMotor
    std::array<StateLabel*, 3> StatusLabels{};
    SequencerState run_;  // MotorsReady, Paused, LoopStart, LoopCount
    ParameterValues values_;
    std::string jobFileName_;

    CommunicationLog* log_ = nullptr;
    std::unique_ptr<PortLink> portLink_;
    PortField* portField_ = nullptr;  // owned by Edit1
    std::unique_ptr<ControllerProtocol> protocol_;
    std::unique_ptr<Sequencer> sequencer_;
    std::unique_ptr<RunStatus> status_;
    RunStatusBar* statusBar_ = nullptr;
    QTimer* statusTimer_ = nullptr;
    FileWorker* files_ = nullptr;  // job file reads and writes
    std::uint64_t repliesSeen_ = 0;

    bool shown_ = false;
    bool tickRunning_ = false;
    bool unattended_ = false;  // closing on a signal: errors go to standard error
};

}  // namespace tarkelo
