#include "shell/main_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "job/job_file.h"
#include "link/protocol.h"
#include "log/communication_log.h"
#include "log/log_view.h"
#include "port/com_port.h"
#include "settings/regional_format.h"
#include "shell/error_box.h"
#include "shell/file_worker.h"
#include "shell/form_fonts.h"
#include "widgets/frame_limiter.h"
#include "widgets/job_editor.h"
#include "widgets/lamp_shape.h"
#include "widgets/latin1_text.h"
#include "widgets/port_field.h"
#include "widgets/running_list.h"
#include "widgets/state_label.h"

namespace tarkelo {

namespace {

qreal ScreenDotsPerInch() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->logicalDotsPerInchY() : 96.0;
}

bool IsRegularFile(const std::string& path) {
    std::error_code error;
    return !path.empty() && std::filesystem::is_regular_file(path, error);
}

// The path the operator chose in a dialog, as the file system spells it.
std::string ChosenPath(const QFileDialog& dialog) {
    const QByteArray path = QFile::encodeName(dialog.selectedFiles().value(0));
    return {path.constData(), std::size_t(path.size())};
}

}  // namespace

FormOptions ProgramFormOptions(const std::string& settingsFile) {
    FormOptions options;
    SettingsLocation location{settingsFile, false};
    if (settingsFile.empty())
        location = LocateSettings(ProgramSettingsPlaces());
    options.settingsPath = [path = location.path] { return path; };
    options.createSettingsFolder = location.createFolder;
    options.numberFormat = RegionalNumberFormat();
    return options;
}

TForm1::TForm1(FormOptions options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)) {
    if (!options_.settingsPath) {
        options_.settingsPath = SettingsPath;
    }
    const qreal dpi = options_.dotsPerInch > 0 ? options_.dotsPerInch : ScreenDotsPerInch();
    scale_ = LayoutScale(dpi);

    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Tarkelo v1.2"));
    setFont(WindowFont(dpi));
    // The form keeps its 908 x 494 client area; the status bar lies below it.
    const int formWidth = int(std::lround(908 * scale_));
    const int formHeight = int(std::lround(494 * scale_));
    const int barHeight = int(std::lround(kStatusBarHeight * scale_));
    resize(formWidth, formHeight + barHeight);

    c_ = BuildFormControls(*this, scale_, dpi);
    status_ = std::make_unique<RunStatus>([] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    });
    statusBar_ = new RunStatusBar(this);
    statusBar_->setGeometry(0, formHeight, formWidth, barHeight);
    statusBar_->OnResetPieces = [this] { ResetPieces(); };
    files_ = new FileWorker(this);
    installEventFilter(new FrameLimiter(this));
    // The status is drawn from its own timer, never from the tick: at most four repaints a second.
    // The timer is re-armed after each drawing and precise (a coarse one may fire 5 % early, and a
    // repeating one catches up after a late shot), so two drawings are never under 250 ms apart.
    statusTimer_ = new QTimer(this);
    statusTimer_->setObjectName(QStringLiteral("StatusTimer"));
    statusTimer_->setInterval(250);
    statusTimer_->setSingleShot(true);
    statusTimer_->setTimerType(Qt::PreciseTimer);
    log_ = new CommunicationLog([this] { return c_.CheckBox1->isChecked(); },
                                [this] { return c_.CheckBox2->isChecked(); }, this);
    c_.ListBox2->setModel(log_);
    c_.ListBox1->setModel(new RunningListModel(this));

    BindEvents();
    c_.Timer1->start();
    c_.Timer2->start();
    Handle([this] { FormCreate(); });
    UpdateStatus();
    statusTimer_->start();
}

TForm1::~TForm1() {
    // The port outlives the handlers it would call on closing; unhook it first.
    if (comPort_ != nullptr) {
        comPort_->OnRxChar = nullptr;
        comPort_->OnAfterOpen = nullptr;
        comPort_->OnAfterClose = nullptr;
        delete comPort_;
        comPort_ = nullptr;
    }
}

void TForm1::BindEvents() {
    connect(c_.Edit1, &QLineEdit::textChanged, this, [this] { Edit1Change(); });
    portField_ = new PortField(*c_.Edit1, PresentPortChoices);
    connect(c_.Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(c_.Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(c_.Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
    connect(c_.Button4, &QPushButton::clicked, this, [this] { Button4Click(); });
    connect(c_.Button5, &QPushButton::clicked, this, [this] { Button5Click(); });
    connect(c_.Button6, &QPushButton::clicked, this, [this] { Button6Click(); });
    connect(c_.Button7, &QPushButton::clicked, this, [this] { Button7Click(); });
    connect(c_.Button8, &QPushButton::clicked, this, [this] { Button8Click(); });
    connect(c_.ListBox2, &LogListView::DoubleClicked, this, [this] { ListBox2DblClick(); });
    // Bound after the initial position 30 is set, so creating the window runs no change.
    connect(c_.TrackBar1, &QSlider::valueChanged, this, [this](int p) { TrackBar1Change(p); });
    connect(c_.Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    connect(c_.Timer2, &QTimer::timeout, this, [this] { Timer2Timer(); });
    connect(statusTimer_, &QTimer::timeout, this, [this] {
        UpdateStatus();
        statusTimer_->start();
    });
}

// ---- Start-up and shutdown ----

void TForm1::FormCreate() {
    comPort_ = new TComPort(this);
    portLink_ = std::make_unique<PortLink>(
        *comPort_, *this,
        PortSettingsStore{
            [this] { return LoadPortSettings(SettingsFile()); },
            [this](const PortSettings& port) { SavePortSettings(port, SavingSettingsFile()); }});
    portLink_->OnRxChar = [this](int count) { ComPortRxChar(count); };
    portLink_->OnOpened = [this] { PortOpenChanged(true, false); };
    portLink_->OnClosed = [this](bool deviceGone) { PortOpenChanged(false, deviceGone); };
    protocol_ = std::make_unique<ControllerProtocol>(link_, *comPort_, *log_);
    sequencer_ = std::make_unique<Sequencer>(*this, run_, values_, link_, *comPort_, *protocol_,
                                             options_.numberFormat);
    sequencer_->SetEvents(status_.get());
    portLink_->SetUpPort();
    link_.PollMotor = 1;
    link_.MotorStates.SetAll(MotorStatus::TimeOut);
    StatusLabels = {c_.Label5, c_.Label7, c_.Label9};
    PortOpenChanged(comPort_->Connected(), false);
    link_.RxBuffer.clear();
}

void TForm1::FormShow() {
    LoadWindowSettings(*this, SettingsFile());
    if (IsRegularFile(jobFileName_)) {
        c_.Memo1->SetText(ReadJobFile(jobFileName_));
    }
    RecomputeParameters(Fields(), values_, options_.numberFormat);
    portLink_->ShowPortNumber();
}

bool TForm1::JobFileBusy() const {
    return files_->Busy();
}

void TForm1::FormClose() {
    files_->Finish();  // a job file still being written is written first, and its name kept
    portLink_->ClosePort();
    SaveWindowSettings(*this, SavingSettingsFile());
}

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (shown_) {
        return;  // restoring a minimised window shows it again; FormShow runs once
    }
    shown_ = true;
    CentreOnDesktop();
    if (auto failure = Attempt([this] { FormShow(); })) {
        // The window is shown all the same; the box follows once it is on screen.
        QTimer::singleShot(0, this, [this, failure] { Report(failure); });
    }
}

void TForm1::closeEvent(QCloseEvent* event) {
    if (auto failure = Attempt([this] { FormClose(); })) {
        event->ignore();
        Report(failure);
        return;
    }
    // Nothing may reopen the port between the close and the end of the event loop.
    c_.Timer1->stop();
    c_.Timer2->stop();
    statusTimer_->stop();
    event->accept();
}

void TForm1::CloseUnattended() {
    unattended_ = true;  // a job file save that fails while it finishes cannot be answered either
    const auto failure = Attempt([this] { FormClose(); });
    c_.Timer1->stop();
    c_.Timer2->stop();
    if (failure) {
        std::fprintf(stderr, "tarkelo: %s\n", failure->c_str());
        QCoreApplication::exit(1);
        return;
    }
    QCoreApplication::exit(0);
}

void TForm1::CentreOnDesktop() {
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (primary == nullptr) {
        return;
    }
    // The desktop is the area all monitors span, measured from the primary screen's corner.
    const QSize desktop = primary->virtualGeometry().size();
    const QSize window = frameGeometry().size();
    const int left = std::max(0, (desktop.width() - window.width()) / 2);
    const int top = std::max(0, (desktop.height() - window.height()) / 2);
    move(primary->geometry().topLeft() + QPoint(left, top));
}

// ---- Handlers ----

void TForm1::Edit1Change() {
    Handle([this] { portLink_->Edit1Change(); });
}
void TForm1::Button1Click() {
    if (DeferPastTheTick([this] { Button1Click(); }))
        return;
    Handle([this] { portLink_->Button1Click(); });
}

void TForm1::Button2Click() {
    if (DeferPastTheTick([this] { Button2Click(); }))
        return;
    Handle([this] {
        if (ExecJobFileDialog(*c_.OpenDialog1) != QDialog::Accepted) {
            return;
        }
        // The file is read and indexed on the file thread; the editor takes it in one move.
        files_->Run([this, path = ChosenPath(*c_.OpenDialog1)]() -> std::function<void()> {
            auto text = std::make_shared<JobText>();
            if (auto failure = Attempt([&] { text->Assign(ReadJobFile(path)); }))
                return [this, failure] { Report(failure); };
            return [this, path, text] {
                c_.Memo1->TakeText(std::move(*text));
                jobFileName_ = path;
            };
        });
    });
}

void TForm1::Button3Click() {
    if (DeferPastTheTick([this] { Button3Click(); }))
        return;
    Handle([this] {
        if (ExecJobFileDialog(*c_.SaveDialog1) != QDialog::Accepted) {
            return;
        }
        // The text as it is now is written on the file thread; an edit meanwhile makes the
        // editor a copy of its own, so the file gets the text of the moment of the click.
        files_->Run([this, path = ChosenPath(*c_.SaveDialog1),
                     text = c_.Memo1->Content().SharedBytes()]() -> std::function<void()> {
            if (auto failure = Attempt([&] { SaveJobFile(path, WithCrLf(*text)); }))
                return [this, failure] { Report(failure); };
            return [this, path] { jobFileName_ = path; };
        });
    });
}

void TForm1::Button4Click() {
    Handle([this] { sequencer_->Button4Click(); });
}
void TForm1::Button5Click() {
    Handle([this] { sequencer_->Button5Click(); });
}
void TForm1::Button6Click() {
    Handle([this] { sequencer_->Button6Click(); });
}
void TForm1::Button7Click() {
    Handle([this] { sequencer_->Button7Click(); });
}
void TForm1::Button8Click() {
    Handle([this] { sequencer_->Button8Click(); });
}
void TForm1::ListBox2DblClick() {
    Handle([this] { log_->Clear(); });
}
void TForm1::TrackBar1Change(int position) {
    Handle([this, position] { sequencer_->TrackBar1Change(position); });
}
void TForm1::Timer1Timer() {
    Handle([this] { portLink_->Timer1Timer(); });
}

void TForm1::Timer2Timer() {
    // A tick that falls due while another one lets waiting events run is merged into it.
    if (tickRunning_) {
        return;
    }
    tickRunning_ = true;
    const auto failure = Attempt([this] { sequencer_->Timer2Timer(); });
    tickRunning_ = false;
    if (failure) {
        // A modal box inside this handler would stop the tick for as long as it is up: Qt does
        // not fire a timer whose handler is still running. The tick returns first; the box opens
        // from the event loop, and the ticks go on under it.
        QTimer::singleShot(0, this, [this, failure] { Report(failure); });
    }
}

void TForm1::ComPortRxChar(int count) {
    // Not wrapped in the error box: a failed read ends the receive events until the port is
    // opened again, silently; the serial port does that when the failure reaches it.
    protocol_->ComPortRxChar(count);
    if (link_.Replies != repliesSeen_) {
        repliesSeen_ = link_.Replies;
        status_->ReplyReceived();
    }
}

void TForm1::UpdateStatus() {
    const RunSnapshot snapshot{StartEnabled(),       run_.Paused,
                               Selection(),          RunningCount(),
                               run_.LoopCount,       comPort_ != nullptr && comPort_->Connected(),
                               c_.Timer2->interval()};
    statusBar_->Show(status_->Fields(snapshot, options_.numberFormat.decimalSeparator),
                     status_->Pieces());
}

void TForm1::ResetPieces() {
    status_->SetPieces(0);  // shown by the next drawing
}

void TForm1::PortOpenChanged(bool open, bool deviceGone) {
    if (open)
        status_->PortOpened();
    else
        status_->PortClosed(deviceGone);
    // A state label's last text stays, greyed, so a stale "OK" is not taken for a live one.
    for (StateLabel* label : StatusLabels) {
        QPalette palette = label->parentWidget()->palette();
        if (!open) {
            const QColor grey = palette.color(QPalette::Disabled, QPalette::WindowText);
            palette.setColor(QPalette::Active, QPalette::WindowText, grey);
            palette.setColor(QPalette::Inactive, QPalette::WindowText, grey);
        }
        label->setPalette(palette);
    }
}

template <class Steps>
std::optional<std::string> TForm1::Attempt(Steps&& steps) {
    try {
        steps();
        return std::nullopt;
    } catch (const std::exception& error) {
        return std::string(error.what());
    } catch (...) {
        return std::string("Unknown error");
    }
}

bool TForm1::DeferPastTheTick(std::function<void()> handler) {
    // The tick lets waiting events run before it decides, so a click can be handled inside it. A
    // handler that opens a modal dialog or box there would keep the tick from returning while it
    // is up (Qt fires no timer whose handler is still running): it runs after the tick instead.
    if (!tickRunning_)
        return false;
    QTimer::singleShot(0, this, std::move(handler));
    return true;
}

void TForm1::Report(const std::optional<std::string>& failure) {
    if (failure && unattended_) {
        std::fprintf(stderr, "tarkelo: %s\n", failure->c_str());
        return;
    }
    if (failure && DeferPastTheTick([this, failure] { Report(failure); }))
        return;
    if (failure) {
        ShowErrorBox(this, *failure);
    }
}

// ---- Parameter fields ----

QLineEdit* TForm1::FieldEdit(Field field) const {
    QLineEdit* const edits[] = {c_.Edit2, c_.Edita, c_.Editb, c_.Edit4, c_.Edit6,
                                c_.Editc, c_.Editd, c_.Edite, c_.Editf};
    static_assert(std::size(edits) == kFields.size());
    return edits[static_cast<std::size_t>(field)];
}

std::string TForm1::FieldText(Field field) const {
    return TextToBytes(FieldEdit(field)->text());
}

void TForm1::SetFieldText(Field field, std::string_view text) {
    FieldEdit(field)->setText(BytesToText(text));
}

// ---- The sequencer's controls ----

bool TForm1::StartEnabled() const {
    return c_.Button4->isEnabled();
}
void TForm1::SetStartEnabled(bool enabled) {
    SetRunButtonEnabled(*c_.Button4, enabled);
}
bool TForm1::PauseEnabled() const {
    return c_.Button5->isEnabled();
}
void TForm1::SetPauseEnabled(bool enabled) {
    SetRunButtonEnabled(*c_.Button5, enabled);
}

void TForm1::SetRunButtonEnabled(QPushButton& button, bool enabled) {
    // Qt hands the focus of a control being disabled to the next one in the tab order, which
    // here is another run button: Space right after "Start" would press "Restart". The focus
    // goes nowhere instead, and Space and Enter do nothing until the operator moves it.
    if (!enabled && button.hasFocus())
        button.clearFocus();
    button.setEnabled(enabled);
}

void TForm1::SetRunningListVisible(bool visible) {
    // Exactly one of the two is seen; the editor is hidden under the list rather than covered,
    // so typing never goes into an editor the operator cannot see.
    c_.ListBox1->setVisible(visible);
    c_.Memo1->setVisible(!visible);
}

LineList TForm1::EditorLines() const {
    return c_.Memo1->ShownLines();
}

namespace {
RunningListModel& Model(const RunningListView& view) {
    return *static_cast<RunningListModel*>(view.model());
}
}  // namespace

int TForm1::RunningCount() const {
    return Model(*c_.ListBox1).Count();
}
std::string TForm1::RunningLine(int index) const {
    return Model(*c_.ListBox1).Line(index);
}
void TForm1::SetRunningLine(int index, std::string_view text) {
    Model(*c_.ListBox1).SetLine(index, text);
}
void TForm1::FillRunningList(LineList lines) {
    Model(*c_.ListBox1).Fill(std::move(lines));
}
int TForm1::Selection() const {
    return c_.ListBox1->SelectedRow();
}
void TForm1::SetSelection(int index) {
    c_.ListBox1->SelectRow(index);
}

void TForm1::SetStatusLabel(int motor, std::string_view text) {
    StatusLabels.at(std::size_t(motor - 1))->SetText(BytesToText(text));
}

void TForm1::ProcessWaitingEvents() {
    QCoreApplication::processEvents();
}

void TForm1::SetTickInterval(int milliseconds) {
    c_.Timer2->setInterval(milliseconds);
}
void TForm1::SetTickLabel(std::string_view text) {
    SetLabelCaption(*c_.Label18, BytesToText(text));
}

// ---- The link's controls ----

std::string TForm1::Edit1Text() const {
    return TextToBytes(c_.Edit1->text());
}
void TForm1::SetEdit1Text(std::string text) {
    c_.Edit1->setText(BytesToText(text));
}
void TForm1::SetButton1Visible(bool visible) {
    c_.Button1->setVisible(visible);
}

void TForm1::SetLamp(LampColor color) {
    c_.Shape1->SetBrush(color == LampColor::Lime ? QColor(0, 255, 0) : QColor(255, 0, 0));
}

void TForm1::ShowOpenFailedBox(const std::string& detail) {
    QString text = QStringLiteral("Nelze otevrit COM port.");
    if (!detail.empty())
        text += u'\n' + MessageToQString(detail);
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Error"), text, QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("OpenFailedBox"));
    box.exec();
}

// ---- The settings' view of the window ----

int TForm1::TrackBarPosition() const {
    return c_.TrackBar1->value();
}
void TForm1::SetTrackBarPosition(int position) {
    // The slider keeps its range and signals only a real change of position.
    c_.TrackBar1->setValue(std::clamp(position, 1, 100));
}
int TForm1::TickInterval() const {
    return c_.Timer2->interval();
}

}  // namespace tarkelo
