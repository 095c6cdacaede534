#include "production/production_window.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateTime>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

#include "core/file_content.h"
#include "core/ordered_worker.h"
#include "record/production_days.h"
#include "record/production_query.h"
#include "record/record_database.h"
#include "record/report.h"

namespace tarkelo {

namespace {

// How many rows the tables' columns are measured on: those in sight first, then the ones next to
// them (the newest, at opening).
constexpr int kMeasuredRows = 20;

QTableWidget* MakeTable(QWidget* parent, const char* name,
                        const std::vector<std::string>& columns) {
    auto* table = new QTableWidget(parent);
    table->setObjectName(QString::fromLatin1(name));
    table->setColumnCount(int(columns.size()));
    QStringList headers;
    for (const std::string& column : columns) headers << QString::fromStdString(column);
    table->setHorizontalHeaderLabels(headers);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->verticalHeader()->setVisible(false);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // The columns fit kMeasuredRows rows, not every row: measuring each of a year's thousand runs
    // was over half of the window's opening, which the tick waits for. An older run with a longer
    // job name is cut short ("...") when scrolled to.
    table->horizontalHeader()->setResizeContentsPrecision(kMeasuredRows);
    table->horizontalHeader()->setStretchLastSection(true);
    return table;
}

// Fills `table` with `rows`; the columns from `firstNumber` on are aligned to the right.
void Fill(QTableWidget& table, const std::vector<std::vector<std::string>>& rows, int firstNumber) {
    table.setUpdatesEnabled(false);
    table.clearContents();
    table.setRowCount(int(rows.size()));
    QAbstractItemModel& model = *table.model();
    {
        // Each cell set would tell the view and its headers of its change on its own, a year's
        // nine thousand cells one by one; they hear of them all at once below.
        const QSignalBlocker quiet(model);
        for (int r = 0; r < int(rows.size()); ++r) {
            for (int c = 0; c < int(rows[r].size()); ++c) {
                auto* item = new QTableWidgetItem(QString::fromStdString(rows[r][c]));
                if (c >= firstNumber)
                    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                table.setItem(r, c, item);
            }
        }
    }
    if (!rows.empty())
        emit model.dataChanged(model.index(0, 0),
                               model.index(int(rows.size()) - 1, model.columnCount() - 1));
    table.setUpdatesEnabled(true);
}

std::vector<std::string> Prepended(std::string first, std::vector<std::string> rest) {
    rest.insert(rest.begin(), std::move(first));
    return rest;
}

std::int64_t WallClockMs() {
    return QDateTime::currentMSecsSinceEpoch();
}

// The window's strip of `available` on one side of `keep`, or an empty rectangle.
QRect StripBeside(const QRect& keep, const QRect& available, int side) {
    switch (side) {
        case 0:  // right
            return QRect(QPoint(keep.right() + 1, available.top()), available.bottomRight());
        case 1:  // below
            return QRect(QPoint(available.left(), keep.bottom() + 1), available.bottomRight());
        case 2:  // left
            return QRect(available.topLeft(), QPoint(keep.left() - 1, available.bottom()));
        default:  // above
            return QRect(available.topLeft(), QPoint(available.right(), keep.top() - 1));
    }
}

// The wanted size cut to `strip`, beside `keep`: level with its top (or its left) as far as the
// strip lets it.
QRect InStrip(const QRect& strip, const QRect& keep, const QSize& wanted) {
    if (strip.isEmpty())
        return {};
    const QSize size = wanted.boundedTo(strip.size());
    const int x = std::clamp(keep.left(), strip.left(), strip.right() - size.width() + 1);
    const int y = std::clamp(keep.top(), strip.top(), strip.bottom() - size.height() + 1);
    return QRect(QPoint(x, y), size);
}

}  // namespace

QRect PlaceBeside(const QRect& form, const QRect& guarded, const QRect& available,
                  const QSize& wanted, const QSize& least) {
    for (int side = 0; side < 4; ++side) {
        const QRect place = InStrip(StripBeside(form, available, side), form, wanted);
        if (place.width() >= least.width() && place.height() >= least.height())
            return place;
    }
    // No side of the form has room for it: the biggest place that leaves STOP and the status line
    // clear, however small.
    QRect best;
    for (int side = 0; side < 4; ++side) {
        const QRect place = InStrip(StripBeside(guarded, available, side), guarded, wanted);
        if (std::int64_t{place.width()} * place.height() >
            std::int64_t{best.width()} * best.height())
            best = place;
    }
    return best;
}

RecordRead ReadRecord(const std::string& path) {
    RecordRead read;
    RecordDatabase record;
    if (!record.Open(path, RecordDatabase::Mode::Read)) {
        read.error = "Nelze otevrit zaznam vyroby: " + record.Error();
        return read;
    }
    ProductionQuery query(record.Db());
    read.runs = query.Runs();
    if (query.Error().empty())
        read.lastShift = query.LastShiftPieceTimes();
    if (query.Error().empty()) {
        Result<std::vector<OrderScrap>> scrap = query.Scrap();
        if (!scrap) {
            read.error = "Nelze cist zaznam vyroby: " + path + ": " + scrap.error();
            return read;
        }
        read.scrap = std::move(*scrap);
    }
    if (!query.Error().empty())
        read.error = "Nelze cist zaznam vyroby: " + path + ": " + query.Error();
    return read;
}

ProductionWindow::ProductionWindow(std::string recordPath, NumberFormat format, QWidget* parent,
                                   std::function<std::int64_t()> nowMs)
    : QWidget(parent, Qt::Window),
      recordPath_(std::move(recordPath)),
      format_(format),
      nowMs_(nowMs ? std::move(nowMs) : WallClockMs),
      worker_(std::make_unique<OrderedWorker>(QStringLiteral("tarkelo-vyroba"))) {
    // The record is read on the worker while the window's parts are made here, the two side by
    // side; the window opens filled, as it always has, having waited only for the longer of them.
    auto opening = std::make_shared<RecordRead>();
    worker_->Post([opening, path = recordPath_] { *opening = ReadRecord(path); });
    setObjectName(QStringLiteral("ProductionWindow"));
    setWindowTitle(QStringLiteral("Vyroba"));
    resize(1100, 760);

    choice_ = new QComboBox(this);
    choice_->setObjectName(QStringLiteral("ChoiceBox"));
    choice_->addItems({QStringLiteral("Vse"), QStringLiteral("Dnes"), QStringLiteral("Tento tyden"),
                       QStringLiteral("Zakazka")});
    job_ = new QComboBox(this);
    job_->setObjectName(QStringLiteral("JobBox"));
    job_->setMinimumContentsLength(24);
    job_->setEnabled(false);
    export_ = new QPushButton(QStringLiteral("Export CSV"), this);
    export_->setObjectName(QStringLiteral("ExportButton"));
    message_ = new QLabel(this);
    message_->setObjectName(QStringLiteral("Message"));
    message_->setStyleSheet(QStringLiteral("color: red"));
    message_->setWordWrap(true);
    message_->hide();
    unsure_ = new QLabel(this);
    unsure_->setObjectName(QStringLiteral("UnsureFigure"));

    runs_ = MakeTable(this, "RunsTable", RunColumnNames());
    days_ = MakeTable(this, "DayTotalsTable", Prepended("Den", TotalColumnNames()));
    jobs_ = MakeTable(this, "JobTotalsTable", Prepended("Zakazka", TotalColumnNames()));
    MakeOrderParts();

    hours_ = new QBarSeries();
    hours_->setObjectName(QStringLiteral("HourSeries"));
    auto* chart = new QChart();
    chart->addSeries(hours_);
    chart->setTitle(QStringLiteral("Kusy za hodinu, posledni smena"));
    chart->legend()->hide();
    chart_ = new QChartView(chart, this);
    chart_->setObjectName(QStringLiteral("HourChart"));
    chart_->setRenderHint(QPainter::Antialiasing);
    chart_->setMinimumWidth(420);

    auto* choices = new QHBoxLayout;
    choices->addWidget(new QLabel(QStringLiteral("Zobrazit:"), this));
    choices->addWidget(choice_);
    choices->addWidget(job_);
    choices->addWidget(orderLabel_);
    choices->addWidget(order_);
    choices->addStretch(1);
    choices->addWidget(unsure_);
    choices->addWidget(export_);
    auto* tables = new QSplitter(Qt::Vertical, this);
    tables->addWidget(days_);
    tables->addWidget(jobs_);
    tables->addWidget(orders_);
    auto* totals = new QSplitter(Qt::Horizontal, this);
    totals->addWidget(tables);
    totals->addWidget(chart_);
    totals->setStretchFactor(0, 3);
    totals->setStretchFactor(1, 2);
    auto* parts = new QSplitter(Qt::Vertical, this);
    parts->addWidget(runs_);
    parts->addWidget(totals);
    parts->setStretchFactor(0, 1);
    parts->setStretchFactor(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(choices);
    layout->addWidget(message_);
    layout->addWidget(parts, 1);
    // Beside the form on a small screen it may get less than its parts would like: they shrink
    // rather than push the window over STOP.
    layout->setSizeConstraint(QLayout::SetNoConstraint);

    follow_ = new QTimer(this);
    follow_->setObjectName(QStringLiteral("FollowTimer"));
    follow_->setInterval(kFollowMs);
    connect(follow_, &QTimer::timeout, this, [this] { Follow(); });

    connect(choice_, &QComboBox::currentIndexChanged, this, [this](int index) {
        job_->setEnabled(Choice(index) == Choice::Job);
        ShowChosen();
    });
    connect(job_, &QComboBox::currentIndexChanged, this, [this] { ShowChosen(); });
    connect(export_, &QPushButton::clicked, this, [this] { ExportCsv(); });
    worker_->Wait();
    Show(std::move(*opening));
}

ProductionWindow::~ProductionWindow() {
    follow_->stop();
    worker_.reset();  // a read under way ends before the members it answers to go
}

void ProductionWindow::SayError(const std::string& text) {
    message_->setText(QString::fromStdString(text));
    message_->setVisible(!text.empty());
}

void ProductionWindow::Reload() {
    Show(ReadRecord(recordPath_));
}

void ProductionWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    follow_->start();
}

void ProductionWindow::hideEvent(QHideEvent* event) {
    follow_->stop();
    QWidget::hideEvent(event);
}

void ProductionWindow::Follow() {
    // Read on the window's own worker, one read at a time: the window's thread, which runs the
    // tick, never waits for the record. The answer comes back as a queued call; one still on
    // its way when the window goes is dropped with it (the worker, the last member, ends first).
    if (std::exchange(reading_, true))
        return;
    worker_->Post([this, path = recordPath_] {
        RecordRead read = ReadRecord(path);
        QMetaObject::invokeMethod(
            this,
            [this, read = std::move(read)]() mutable {
                reading_ = false;
                if (!(read == shownRead_))
                    Show(std::move(read));
            },
            Qt::QueuedConnection);
    });
}

void ProductionWindow::Show(RecordRead read) {
    shownRead_ = std::move(read);
    const std::vector<std::int64_t>& lastShift = shownRead_.lastShift;
    SayError(shownRead_.error);
    const QString chosenJob = job_->currentText();
    {
        const QSignalBlocker quiet(job_);
        job_->clear();
        for (const std::string& name : JobFilesOf(shownRead_.runs))
            job_->addItem(QString::fromStdString(JobText(name)), QString::fromStdString(name));
        job_->setCurrentIndex(std::max(0, job_->findText(chosenJob)));
    }
    ShowOrderChoices();
    ShowHours(lastShift);
    ShowChosen();
}

void ProductionWindow::Choose(Choice choice, const std::string& jobFile) {
    if (choice == Choice::Job) {
        const QSignalBlocker quiet(job_);
        job_->setCurrentIndex(job_->findData(QString::fromStdString(jobFile)));
    }
    if (choice_->currentIndex() == int(choice))
        ShowChosen();
    else
        choice_->setCurrentIndex(int(choice));
}

void ProductionWindow::ShowChosen() {
    RunChoice choice;
    const std::int64_t now = nowMs_();
    switch (Choice(choice_->currentIndex())) {
        case Choice::All:
            break;
        case Choice::Today:
            choice.sinceMs = LocalDayStart(now);
            choice.untilMs = NextLocalDayStart(now);
            break;
        case Choice::ThisWeek:
            choice.sinceMs = LocalWeekStart(now);
            break;
        case Choice::Job:
            choice.jobFile = job_->currentData().toString().toStdString();
            break;
    }
    choice.orderNumber = ChosenOrder();
    // A job the record does not name shows no run (not the unsaved job's, whose name is empty).
    const bool noJob = Choice(choice_->currentIndex()) == Choice::Job && job_->currentIndex() < 0;
    shown_ = noJob ? std::vector<RunRow>{} : ChooseRuns(shownRead_.runs, choice);
    const char mark = format_.decimalSeparator;
    std::vector<std::vector<std::string>> rows;
    rows.reserve(shown_.size());
    for (const RunRow& run : shown_) rows.push_back(RunCells(run, mark));
    Fill(*runs_, rows, 4);
    rows.clear();
    for (const DayTotal& day : TotalsPerDay(shown_))
        rows.push_back(Prepended(LocalDateText(day.dayStartMs), TotalCells(day.totals, mark)));
    Fill(*days_, rows, 1);
    rows.clear();
    for (const JobTotal& job : TotalsPerJob(shown_))
        rows.push_back(Prepended(JobText(job.jobFile), TotalCells(job.totals, mark)));
    Fill(*jobs_, rows, 1);
    unsure_->setText(QString::fromStdString(UnsureText(TotalOf(shown_))));
    ShowOrderTotals(choice);
}

void ProductionWindow::MakeOrderParts() {
    orderLabel_ = new QLabel(QStringLiteral("Zakazka:"), this);
    order_ = new QComboBox(this);
    order_->setObjectName(QStringLiteral("OrderBox"));
    order_->addItem(QStringLiteral("vse"));
    orders_ = MakeTable(this, "OrderTotalsTable", OrderTotalColumnNames());
    // Shown once a run was made for an order: a record without orders looks as it always did.
    for (QWidget* part : {static_cast<QWidget*>(orderLabel_), static_cast<QWidget*>(order_),
                          static_cast<QWidget*>(orders_)})
        part->hide();
    connect(order_, &QComboBox::currentIndexChanged, this, [this] { ShowChosen(); });
}

void ProductionWindow::ShowOrderChoices() {
    const QString chosen = order_->currentText();
    {
        const QSignalBlocker quiet(order_);
        while (order_->count() > 1) order_->removeItem(1);
        for (const std::string& number : OrdersOf(shownRead_.runs))
            order_->addItem(QString::fromStdString(number), QString::fromStdString(number));
        // An order no longer read (another record's) gives way to all of them.
        order_->setCurrentIndex(std::max(0, order_->findText(chosen)));
    }
    const bool any = order_->count() > 1;
    orderLabel_->setVisible(any);
    order_->setVisible(any);
    orders_->setVisible(any);
}

std::optional<std::string> ProductionWindow::ChosenOrder() const {
    if (order_->currentIndex() <= 0)
        return std::nullopt;
    return order_->currentData().toString().toStdString();
}

void ProductionWindow::ShowOrderTotals(const RunChoice& choice) {
    const char mark = format_.decimalSeparator;
    std::vector<std::vector<std::string>> rows;
    for (const OrderTotal& order : TotalsPerOrder(shown_, ChooseScrap(shownRead_.scrap, choice)))
        rows.push_back(OrderTotalCells(order, mark));
    Fill(*orders_, rows, 2);
}

void ProductionWindow::ShowHours(const std::vector<std::int64_t>& lastShift) {
    hours_->clear();
    QChart* chart = chart_->chart();
    for (QAbstractAxis* axis : chart->axes()) chart->removeAxis(axis);
    auto* set = new QBarSet(QStringLiteral("Kusu"));
    QStringList labels;
    qreal most = 0;
    for (const HourCount& hour : PiecesPerHour(lastShift)) {
        *set << qreal(hour.pieces);
        labels << QString::fromStdString(LocalHourText(hour.hourStartMs));
        most = std::max(most, qreal(hour.pieces));
    }
    hours_->append(set);
    auto* hoursAxis = new QBarCategoryAxis(chart);
    hoursAxis->append(labels);
    auto* piecesAxis = new QValueAxis(chart);
    // Whole pieces on the axis: a step of 1, 2, 5, 10, 20, ... that gives at most five steps.
    qreal step = 1;
    for (int i = 0; step * 5 < most; ++i) step *= i % 3 == 1 ? 2.5 : 2;
    piecesAxis->setRange(0, std::max(step, std::ceil(most / step) * step));
    piecesAxis->setTickType(QValueAxis::TicksDynamic);
    piecesAxis->setTickAnchor(0);
    piecesAxis->setTickInterval(step);
    piecesAxis->setLabelFormat(QStringLiteral("%d"));
    chart->addAxis(hoursAxis, Qt::AlignBottom);
    chart->addAxis(piecesAxis, Qt::AlignLeft);
    hours_->attachAxis(hoursAxis);
    hours_->attachAxis(piecesAxis);
}

void ProductionWindow::ExportCsv() {
    if (csvDialog_ != nullptr) {
        csvDialog_->raise();
        return;
    }
    // Made for each export and gone once it closes: a file dialog lists its folder through a
    // model that watches it, and one kept hidden for the next export would go on watching that
    // folder (the working folder, as often as not, where the record and the run journal are
    // written at every piece) all the while the window follows a run.
    auto* dialog = new QFileDialog(this, QStringLiteral("Export CSV"));
    csvDialog_ = dialog;
    dialog->setObjectName(QStringLiteral("CsvDialog"));
    // Our own dialog rather than the desktop's, as the job file dialogs.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setDefaultSuffix(QStringLiteral("csv"));
    dialog->setNameFilter(QStringLiteral("CSV (*.csv)"));
    // The next export opens where the last one was left.
    if (!csvFolder_.isEmpty())
        dialog->setDirectory(csvFolder_);
    connect(dialog, &QFileDialog::fileSelected, this,
            [this](const QString& path) { WriteCsv(path); });
    connect(dialog, &QDialog::finished, this, [this, dialog] {
        csvFolder_ = dialog->directory().absolutePath();
        csvDialog_ = nullptr;
        dialog->deleteLater();
    });
    dialog->open();
}

void ProductionWindow::WriteCsv(const QString& path) {
    const std::string content = RunsCsv(shown_, format_);
    if (const auto failed = ReplaceFileContent(path.toStdString(), content))
        SayError("Nelze ulozit soubor CSV: " + path.toStdString() + ": " + failed->text);
    else
        SayError({});
}

}  // namespace tarkelo
