#include "shell/main_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSlider>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

#include "core/version.h"
#include "job/job_check.h"
#include "job/job_facts.h"
#include "job/job_file.h"
#include "job/job_text.h"
#include "job/split_lines.h"
#include "log/communication_log.h"
#include "log/log_view.h"
#include "orders/orders_window.h"
#include "port/com_port.h"
#include "port/port_link.h"
#include "production/production_window.h"
#include "record/articles.h"
#include "record/orders.h"
#include "record/production_record.h"
#include "record/record_database.h"
#include "record/record_store.h"
#include "record/run_recorder.h"
#include "run/run_engine.h"
#include "run/run_status.h"
#include "settings/regional_format.h"
#include "shell/error_box.h"
#include "shell/interrupted_run.h"
#include "shell/job_file_dialogs.h"
#include "shell/order_run.h"
#include "shell/port_field.h"
#include "telemetry/status_telemetry.h"
#include "widgets/code_page_text.h"
#include "widgets/form_fonts.h"
#include "widgets/frame_limiter.h"
#include "widgets/job_editor.h"
#include "widgets/running_list.h"
#include "widgets/status_bar.h"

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

// A remembered job up to this size is in the editor when the window first paints (some 20 ms to
// read and index); a bigger one is read on the file thread after the window shows: a 41 M-line
// job held the first paint for two seconds.
constexpr std::uintmax_t kJobReadBeforeShowing = 8u << 20;

bool ReadAfterShowing(const std::string& path) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    return !error && size > kJobReadBeforeShowing;
}

std::int64_t MonotonicMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

QRect GlobalRect(const QWidget& widget) {
    return QRect(widget.mapToGlobal(QPoint(0, 0)), widget.size());
}

// The production or the orders window beside the form on the form's screen, never over STOP or
// the status line (PlaceBeside). Its frame is taken to be as wide as the form's, as it is not
// shown yet.
void PlaceProductionWindow(const QWidget& form, QWidget& production, const QWidget& stop,
                           const QWidget& statusLine) {
    const QScreen* screen = form.screen();
    if (screen == nullptr)
        return;
    const QRect frame = form.frameGeometry();
    const QRect inner = form.geometry();
    const QMargins margins(inner.left() - frame.left(), inner.top() - frame.top(),
                           frame.right() - inner.right(), frame.bottom() - inner.bottom());
    const QSize edges(margins.left() + margins.right(), margins.top() + margins.bottom());
    const QRect place =
        PlaceBeside(frame, GlobalRect(stop).united(GlobalRect(statusLine)),
                    screen->availableGeometry(), QSize(1100, 760) + edges, QSize(560, 360) + edges);
    if (place.width() > edges.width() && place.height() > edges.height())
        production.setGeometry(place.marginsRemoved(margins));
}

// Esc in the production or the orders window is STOP, as in the form: the one key for safety
// works in each.
void WireStopKey(QWidget& production, std::function<void()> stop) {
    auto* stopKey = new QShortcut(QKeySequence(Qt::Key_Escape), &production);
    stopKey->setObjectName(QStringLiteral("StopShortcut"));
    stopKey->setContext(Qt::WindowShortcut);
    QObject::connect(stopKey, &QShortcut::activated, &production, std::move(stop));
}

}  // namespace

struct TForm1::ReportedProblems {
    std::mutex mutex;
    std::vector<std::string> waiting;  // oldest first

    void Add(std::string problem) {
        std::lock_guard lock(mutex);
        waiting.push_back(std::move(problem));
    }
    std::vector<std::string> Take() {
        std::lock_guard lock(mutex);
        return std::exchange(waiting, {});
    }
};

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
    : QWidget(parent),
      options_(std::move(options)),
      adapter_(*this, c_),
      guard_(*this),
      problems_(std::make_unique<ReportedProblems>()) {
    if (!options_.settingsPath) {
        options_.settingsPath = SettingsPath;
    }
    const qreal dpi = options_.dotsPerInch > 0 ? options_.dotsPerInch : ScreenDotsPerInch();
    const qreal scale = LayoutScale(dpi);

    setObjectName(QStringLiteral("Form1"));
    ShowCaption(false);
    setFont(WindowFont(dpi));
    // The form keeps its 908 x 494 client area; the status bar lies below it.
    const int formWidth = int(std::lround(908 * scale));
    const int formHeight = int(std::lround(494 * scale));
    const int barHeight = int(std::lround(kStatusBarHeight * scale));
    resize(formWidth, formHeight + barHeight);

    c_ = BuildFormControls(*this, scale, dpi);
    statusBar_ = new RunStatusBar(this);
    statusBar_->setGeometry(0, formHeight, formWidth, barHeight);
    statusBar_->OnResetPieces = [this] { AskResetPieces(); };
    statusBar_->OnShowProduction = [this] { ShowProduction(); };
    statusBar_->OnShowOrders = [this] { ShowOrders(); };
    jobFiles_ = std::make_unique<JobFileDialogs>(
        *c_.Memo1, *c_.OpenDialog1, *c_.SaveDialog1, guard_,
        [this] { return adapter_.JobFileName(); },
        [this](std::string path) { adapter_.SetJobFileName(std::move(path)); });
    jobFiles_->OnLoaded = [this] { engine_->JobReplaced(); };
    jobFiles_->OnUnsavedChanged = [this](bool unsaved) { ShowCaption(unsaved); };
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
    c_.ListBox1->SetSelectionLocked([this] { return adapter_.RunStepsOn(); });
    // A click on a line, the selected one too, or a move of the selection by keys is the
    // operator's choice of the line a held run goes on from.
    const auto lineChosen = [this] {
        if (engine_ != nullptr)
            engine_->LineChosen();
    };
    connect(c_.ListBox1, &QAbstractItemView::clicked, this, lineChosen);
    connect(c_.ListBox1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            lineChosen);

    comPort_ = new TComPort(this);
    engine_ = std::make_unique<RunEngine>(adapter_, *comPort_, *log_, options_.numberFormat,
                                          MonotonicMilliseconds);
    adapter_.Attach(*engine_);
    interrupted_ = std::make_unique<InterruptedRun>(*engine_, adapter_);

    BindEvents();
    c_.Timer1->start();
    c_.Timer2->start();
    guard_.Handle([this] { FormCreate(); });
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
    connect(c_.Edit1, &QLineEdit::returnPressed, this, [this] { Button1Click(); });  // as "Zmenit"
    connect(c_.Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(c_.Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
    connect(c_.Button4, &QPushButton::clicked, this, [this] { Button4Click(); });
    connect(c_.Button5, &QPushButton::clicked, this, [this] { Button5Click(); });
    connect(c_.Button6, &QPushButton::clicked, this, [this] { Button6Click(); });
    connect(c_.Button7, &QPushButton::clicked, this, [this] { Button7Click(); });
    connect(c_.Button8, &QPushButton::clicked, this, [this] { Button8Click(); });
    // Esc is "STOP" wherever the focus is in the window, the editor and the fields included: the
    // one key that stops the machine without the mouse. A box or dialog on top takes its own Esc.
    auto* stopKey = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    stopKey->setObjectName(QStringLiteral("StopShortcut"));
    stopKey->setContext(Qt::WindowShortcut);
    connect(stopKey, &QShortcut::activated, this, [this] { Button7Click(); });
    auto* productionKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_P), this);
    productionKey->setObjectName(QStringLiteral("ProductionShortcut"));
    productionKey->setContext(Qt::WindowShortcut);
    connect(productionKey, &QShortcut::activated, this, [this] { ShowProduction(); });
    auto* ordersKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_K), this);
    ordersKey->setObjectName(QStringLiteral("OrdersShortcut"));
    ordersKey->setContext(Qt::WindowShortcut);
    connect(ordersKey, &QShortcut::activated, this, [this] { ShowOrders(); });
    connect(c_.ListBox2, &LogListView::DoubleClicked, this, [this] { ListBox2DblClick(); });
    // Bound after the initial position is set, so creating the window runs no change.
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
    portLink_ = std::make_unique<PortLink>(
        *comPort_, adapter_,
        PortSettingsStore{
            [this] { return LoadPortSettings(SettingsFile()); },
            [this](const PortSettings& port) { SavePortSettings(port, SavingSettingsFile()); }});
    portLink_->OnRxChar = [this](int count) { ComPortRxChar(count); };
    portLink_->OnOpened = [this] { PortOpenChanged(true, false); };
    portLink_->OnClosed = [this](bool deviceGone) { PortOpenChanged(false, deviceGone); };
    portLink_->SetUpPort();
    engine_->ResetLink();
    PortOpenChanged(comPort_->Connected(), false);
    telemetry_ = StatusTelemetry::FromSettingsFile(
        SettingsFile(), [this](std::string problem) { telemetryProblem_ = std::move(problem); });
}

void TForm1::FormShow() {
    UseCodePageOfSettings();
    LoadWindowSettings(adapter_, SettingsFile());
    const bool notesSkipped = LoadNotesSkipped(SettingsFile());
    engine_->SetNotesSkipped(notesSkipped);
    c_.Memo1->SetNotesSkipped(notesSkipped);
    const std::string job = adapter_.JobFileName();
    if (IsRegularFile(job) && ReadAfterShowing(job)) {
        // What needs the job (the run to continue is checked against it) waits for it; "Start"
        // is refused until it is there.
        jobFiles_->LoadRemembered(job, [this] {
            guard_.Handle([this] { RememberedJobTaken(); });
            AskToContinue();
        });
        return;
    }
    if (IsRegularFile(job))
        c_.Memo1->TakeText(PreparedJobText(ReadJobFile(job), c_.Memo1->FactsBasis()));
    RememberedJobTaken();
}

void TForm1::RememberedJobTaken() {
    jobFiles_->MarkSaved();
    engine_->RecomputeParameters();
    portLink_->ShowPortNumber();
    WatchRun();
    LoadStartOrder();
}

void TForm1::AskToContinue() {
    if (continueQuestion_.empty())
        return;
    QTimer::singleShot(0, this, [this] {
        guard_.Handle([this] {
            interrupted_->Ask(*this, std::exchange(continueQuestion_, {}));
            if (!interrupted_->RunGoing())
                orderRun_->Unload();  // declined: the next run is made for no order
        });
    });
}

void TForm1::WatchRun() {
    // The record's latest run, read before the recorder opens it: the counter at start-up is
    // never behind it.
    std::optional<RunRow> lastRecorded;
    if (options_.keepRecord) {
        RecordDatabase record;
        if (record.Open(RecordFile(), RecordDatabase::Mode::Read))
            lastRecorded = LatestRun(record.Db());
    }
    orderRun_ = std::make_unique<OrderRun>(*engine_);
    orderRun_->OnChanged = [this](const std::string& finished) { OrderChanged(finished); };
    // Shared, not copied: a CR LF copy of a big job took as much memory again as the job at the
    // process's peak, and a pass over it on the window's thread, for a rare case.
    JobText jobAtStart = c_.Memo1->Content().SharedCopy();
    const bool articleJobPut = TakeOrderOfInterruptedRun(lastRecorded);
    continueQuestion_ =
        interrupted_->TakeOver(JournalPathFor(SettingsFile()), NoteSink(), lastRecorded);
    if (articleJobPut && continueQuestion_.empty()) {
        // Nothing is continued: the job file's text comes back.
        c_.Memo1->TakeText(std::move(jobAtStart));
        jobFiles_->MarkSaved();
    }
    engine_->AddListener(*interrupted_->Journal());
    if (options_.keepRecord) {
        // After the journal, whose continuation the record hears of as a held run.
        // Never ahead of the journal: its writes wait for the journal's before them.
        recorder_ = std::make_unique<RunRecorder>(
            RecordFile(), *engine_, NoteSink(), RunRecorder::SystemClock, interrupted_->Journal());
        engine_->AddListener(*recorder_);
    }
    if (continueQuestion_.empty())
        orderRun_->Unload();  // nothing to continue: the last run's order is not this one's
    else if (recorder_ && orderRun_->Current())
        recorder_->SetOrder(orderRun_->Current()->number, orderRun_->Current()->article);
    // Last: it may hold the run after a piece the recorder has counted.
    engine_->AddListener(*orderRun_);
}

ProblemSink TForm1::NoteSink() {
    // The recorder tells from its own thread: the text waits, locked, for the drawing.
    return [problems = problems_.get()](std::string problem) { problems->Add(std::move(problem)); };
}

std::string TForm1::RecordFile() const {
    return RecordPathFor(SettingsFile(), options_.createSettingsFolder);
}

void TForm1::UseCodePageOfSettings() {
    const std::optional<int> number = LoadCodePageNumber(SettingsFile());
    const std::optional<CodePage> named = number ? CodePageNumbered(*number) : std::nullopt;
    if (number && !named) {
        engine_->Status().SetNote("Neznama kodova stranka " + std::to_string(*number) +
                                  " v Setup.ini");
    }
    adapter_.SetCodePage(named.value_or(DefaultCodePage(QLocale::system())));
}

bool TForm1::JobFileBusy() const {
    return jobFiles_->Busy();
}

void TForm1::FormClose() {
    jobFiles_->Finish();  // a job file still being written is written first, and its name kept
    portLink_->ClosePort();
    SaveWindowSettings(adapter_, SavingSettingsFile());
    // After Setup.ini: a crash between the two leaves a journal whose counter is taken.
    interrupted_->Closed();
    if (recorder_)
        recorder_->WindowClosed();
    telemetry_.reset();  // "false" on the online topic; a close that failed above publishes on
}

std::string TForm1::SavingSettingsFile() const {
    const std::string path = SettingsFile();
    if (options_.createSettingsFolder)
        CreateSettingsFolder(path);
    return path;
}

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (shown_) {
        return;  // restoring a minimised window shows it again; FormShow runs once
    }
    shown_ = true;
    CentreOnDesktop();
    if (auto failure = HandlerGuard::Attempt([this] { FormShow(); })) {
        // The window is shown all the same; the box follows once it is on screen.
        QTimer::singleShot(0, this, [this, failure] { guard_.Report(failure); });
    }
    AskToContinue();
}

void TForm1::closeEvent(QCloseEvent* event) {
    if (event->spontaneous() && !CloseAgreed()) {
        event->ignore();
        return;
    }
    if (auto failure = HandlerGuard::Attempt([this] { FormClose(); })) {
        event->ignore();
        guard_.Report(failure);
        return;
    }
    // Nothing may reopen the port between the close and the end of the event loop.
    c_.Timer1->stop();
    c_.Timer2->stop();
    statusTimer_->stop();
    event->accept();
}

void TForm1::CloseUnattended() {
    guard_.SetUnattended();  // a job file save that fails while it finishes cannot be answered
    const auto failure = HandlerGuard::Attempt([this] { FormClose(); });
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
    guard_.Handle([this] { portLink_->PortNameEdited(); });
}
void TForm1::Button1Click() {
    // Taken in by the tick: the old port closes now, so the rest of that tick sends it nothing.
    if (guard_.DeferPastTheTick([this] { Button1Click(); })) {
        guard_.Handle([this] { portLink_->BeginPortChange(); });
        return;
    }
    guard_.Handle([this] { portLink_->ApplyPortName(); });
}

void TForm1::Button2Click() {
    if (guard_.DeferPastTheTick([this] { Button2Click(); }))
        return;
    guard_.Handle([this] { jobFiles_->Load(); });
}
void TForm1::Button3Click() {
    if (guard_.DeferPastTheTick([this] { Button3Click(); }))
        return;
    guard_.Handle([this] { jobFiles_->Save(); });
}

void TForm1::Button4Click() {
    if (!StartAgreed())
        return;
    guard_.Handle([this] {
        jobFiles_->RefuseWhileLoading();  // the editor still holds the text before "Nacist"
        interrupted_->SetJobFile(adapter_.JobFileName());
        if (recorder_) {
            recorder_->SetJobFile(adapter_.JobFileName());
            recorder_->SetOrder(orderRun_->Number(),
                                orderRun_->Current() ? orderRun_->Current()->article : "");
        }
        engine_->Start();
        // The copy keeps the rows as shown; the operator is told which typed lines it split.
        engine_->Status().SetStartWarning(SplitLinesWarning(c_.Memo1->SplitInLastCopy()));
        // The job's lines the controller would get malformed or that keep the run from ending;
        // the run goes as it always has, the operator is told.
        JobCheckRules rules;
        rules.notesSkipped = engine_->NotesSkipped();
        rules.cycles = engine_->State().Cycles;
        engine_->Status().SetJobFinding(JobCheckWarning(c_.Memo1->StartFindings(rules), rules));
    });
}
void TForm1::Button5Click() {
    guard_.Handle([this] { engine_->TogglePause(); });
}
void TForm1::Button6Click() {
    guard_.Handle([this] { engine_->Restart(); });
}
void TForm1::Button7Click() {
    guard_.Handle([this] { engine_->Stop(); });
}
void TForm1::Button8Click() {
    guard_.Handle([this] { engine_->ForceStep(); });
}
void TForm1::ListBox2DblClick() {
    guard_.Handle([this] { log_->Clear(); });
}
void TForm1::TrackBar1Change(int position) {
    guard_.Handle([this, position] { engine_->SetTickPosition(position); });
}
void TForm1::Timer1Timer() {
    guard_.Handle([this] { portLink_->Reconnect(); });
}
void TForm1::Timer2Timer() {
    guard_.RunTick([this] { engine_->Tick(); });
}

void TForm1::ComPortRxChar(int count) {
    // Not wrapped in the error box: a failed read ends the receive events until the port is
    // opened again, silently; the serial port does that when the failure reaches it.
    engine_->BytesArrived(count);
}

void TForm1::UpdateStatus() {
    for (const std::string& problem : problems_->Take()) engine_->Status().AddNote(problem);
    RunView view = engine_->View(comPort_->Connected());
    if (!portLink_->Notice().empty())  // why the port stays closed
        view.windowAlarms.push_back(portLink_->Notice());
    AddTickLimitAlarm(view);
    std::vector<StatusField> fields = StatusFieldsOf(view);
    if (orderRun_ && orderRun_->Current()) {  // beside the run's state, which it is for
        fields.insert(fields.empty() ? fields.end() : fields.begin() + 1,
                      {"Zakazka " + orderRun_->Number()});
    }
    if (telemetry_) {
        telemetry_->Update(view, engine_->Link().MotorStates, adapter_.JobFileName());
        if (!telemetryProblem_.empty())
            fields.push_back({telemetryProblem_, true});
    }
    statusBar_->Show(fields, view.pieces);
}

void TForm1::AddTickLimitAlarm(RunView& view) const {
    if (portLink_->OnPseudoTerminal())
        return;  // no wire, no limit
    const std::string text =
        TickTooShortText(engine_->TickInterval(), BaudRateBitsPerSecond(comPort_->GetBaudRate()));
    if (!text.empty())
        view.windowAlarms.push_back(text);
}

void TForm1::ShowProduction() {
    if (production_ == nullptr) {
        production_ = new ProductionWindow(RecordFile(), options_.numberFormat, this);
        WireStopKey(*production_, [this] { Button7Click(); });
    } else {
        production_->Reload();
    }
    if (!production_->isVisible())
        PlaceProductionWindow(*this, *production_, *c_.Button7, *statusBar_);
    production_->show();
    production_->raise();
    production_->activateWindow();
}

void TForm1::ResetPieces() {
    engine_->Pieces().Reset();  // written to the journal at once, shown by the next drawing
    // And to Setup.ini: the next start takes the higher of the two counters (a journal whose
    // writes failed is behind), so a reset kept only in the journal would come back after a crash.
    guard_.Handle([this] { SaveWindowSettings(adapter_, SavingSettingsFile()); });
}

// ---- Questions before work is lost ----

void TForm1::ShowCaption(bool unsaved) {
    const std::string order = orderRun_ ? orderRun_->Number() : std::string();
    setWindowTitle(QStringLiteral("Tarkelo v") + QLatin1String(kVersion) +
                   (order.empty() ? QString()
                                  : QStringLiteral(" - zakazka ") + QString::fromStdString(order)) +
                   (unsaved ? QStringLiteral(" *") : QString()));
}

bool TForm1::CloseAgreed() {
    if (!interrupted_->RunGoing() && !jobFiles_->Unsaved())
        return true;
    // Asked after the tick; a yes closes the window then, with no second question.
    if (guard_.DeferPastTheTick([this] {
            if (CloseAgreed())
                close();
        }))
        return false;
    if (interrupted_->RunGoing() &&
        !AskYesNo(this, "CloseRunBox", "Beh probiha. Zavrit okno a beh prerusit?"))
        return false;
    const Result<bool> kept = jobFiles_->KeepEdits();
    if (!kept) {
        guard_.Report(kept.error());
        return false;
    }
    return *kept;
}

bool TForm1::StartAgreed() {
    if (engine_->View(comPort_->Connected()).phase != RunPhase::Pauza)
        return true;
    // "Start" begins the batch again from its first piece: a press meant for "Pauza" would
    // throw away the pieces of the paused run.
    if (guard_.DeferPastTheTick([this] { Button4Click(); }))
        return false;
    return AskYesNo(this, "RestartBatchBox", "Zacit davku znovu od 1. kusu?");
}

void TForm1::AskResetPieces() {
    if (guard_.DeferPastTheTick([this] { AskResetPieces(); }))
        return;
    const std::string question =
        "Vynulovat pocet kusu (" + std::to_string(engine_->Pieces().Get()) + ")?";
    if (AskYesNo(this, "ResetPiecesBox", question))
        ResetPieces();
}

void TForm1::PortOpenChanged(bool open, bool deviceGone) {
    if (open) {
        engine_->PortOpened();
        PortBackInErrorBox(DevicePathForPortName(comPort_->Port()));
    } else
        engine_->PortClosed(deviceGone);
    adapter_.GreyStateLabels(!open);
}

// ---- Orders ----

void TForm1::ShowOrders() {
    if (orders_ == nullptr) {
        orders_ = new OrdersWindow(RecordFile(), LoadScrapReasons(SettingsFile()), this);
        WireStopKey(*orders_, [this] { Button7Click(); });
        orders_->OnLoad = [this](const OrderToLoad& order) { LoadOrder(order); };
        orders_->CurrentOrder = [this] { return orderRun_ ? orderRun_->Number() : std::string(); };
        orders_->CurrentJob = [this] { return CurrentJob(); };
    } else {
        orders_->Reload();
    }
    if (!orders_->isVisible())
        PlaceProductionWindow(*this, *orders_, *c_.Button7, *statusBar_);
    orders_->show();
    orders_->raise();
    orders_->activateWindow();
    orders_->ScanField()->setFocus(Qt::ActiveWindowFocusReason);
}

std::string TForm1::OrderRefusal(const OrderToLoad& order) const {
    if (interrupted_->RunGoing())
        return "Zakazku nelze nacist, beh probiha: nejdriv STOP nebo konec behu.";
    if (jobFiles_->Loading())
        return "Zakazku nelze nacist, nacitani souboru jeste probiha.";
    if (order.order.state == OrderState::Done || order.order.state == OrderState::Cancelled)
        return "Zakazka " + order.order.number + " je " +
               std::string(OrderStateText(order.order.state)) + ".";
    if (order.order.StillToMake() == 0)
        return "Zakazka " + order.order.number + " ma vsechny kusy.";
    return {};
}

void TForm1::LoadOrder(const OrderToLoad& order) {
    // The question about unsaved edits is modal: never inside the tick.
    if (guard_.DeferPastTheTick([this, order] { LoadOrder(order); }))
        return;
    if (const std::string refused = OrderRefusal(order); !refused.empty()) {
        if (orders_ != nullptr)
            orders_->Say(refused);
        return;
    }
    const Result<bool> goOn = jobFiles_->KeepEdits();  // "Ulozit zmeny?", as before "Nacist"
    if (!goOn) {
        guard_.Report(goOn.error());
        return;
    }
    if (!*goOn || !OrderRefusal(order).empty())  // a run may have begun while it was asked
        return;
    guard_.Handle([&] {
        JobText text;
        text.Assign(order.article.jobText);
        c_.Memo1->LoadText(std::move(text));
        jobFiles_->MarkSaved();       // the article keeps it: nothing is lost when it goes
        adapter_.SetJobFileName({});  // the editor holds no file's text now
        for (const auto& [key, value] : order.article.parameters) {
            for (const FieldInfo& info : kFields) {
                if (!info.derived && info.settingsKey == key && !value.empty())
                    adapter_.SetFieldText(info.field, value);
            }
        }
        adapter_.SetFieldText(Field::Edit2, std::to_string(order.order.StillToMake()));
        engine_->JobReplaced();
        engine_->RecomputeParameters();
        orderRun_->Load({order.order.number, order.article.number,
                         order.article.firstPieceCheck && order.order.good == 0});
    });
}

JobOfTheForm TForm1::CurrentJob() const {
    JobOfTheForm job;
    job.jobText = c_.Memo1->Content().CrLfText();
    for (const std::string_view key : ArticleParameterKeys()) {
        for (const FieldInfo& info : kFields) {
            if (info.settingsKey == key)
                job.parameters.emplace_back(key, adapter_.FieldText(info.field));
        }
    }
    return job;
}

void TForm1::OrderChanged(const std::string& finished) {
    ShowCaption(jobFiles_->Unsaved());
    if (orders_ == nullptr)
        return;
    if (!finished.empty())  // the next one is chosen for the operator, never started
        orders_->SelectNextOrder(finished);
    else
        orders_->Reload();
}

bool TForm1::TakeOrderOfInterruptedRun(const std::optional<RunRow>& lastRecorded) {
    if (!lastRecorded || lastRecorded->orderNumber.empty() ||
        lastRecorded->ending == RunEnding::Finished || lastRecorded->ending == RunEnding::Stopped)
        return false;
    // The continued run is made for the order the interrupted one was made for; the article's
    // job is put in the editor when the run ran it, so that the journal finds its job there.
    const Result<Article> article = ReadArticleOfRecord(RecordFile(), lastRecorded->article);
    const bool put = article && article->jobHash == lastRecorded->jobHash;
    if (put) {
        c_.Memo1->SetText(article->jobText);
        jobFiles_->MarkSaved();
    }
    orderRun_->Load({lastRecorded->orderNumber, lastRecorded->article, false});
    return put;
}

void TForm1::LoadStartOrder() {
    if (options_.startOrder.empty())
        return;
    if (!continueQuestion_.empty()) {
        // The interrupted run is offered first: its job must stay in the editor for it.
        engine_->Status().AddNote("Zakazka " + options_.startOrder +
                                  " nenactena: nejdriv preruseny beh");
        return;
    }
    const Result<OrderToLoad> order = ReadOrderToLoad(RecordFile(), options_.startOrder);
    if (!order) {
        engine_->Status().AddNote("Zakazku " + options_.startOrder +
                                  " nelze nacist: " + order.error());
        return;
    }
    if (const std::string refused = OrderRefusal(*order); !refused.empty()) {
        engine_->Status().AddNote(refused);
        return;
    }
    LoadOrder(*order);
}

}  // namespace tarkelo
