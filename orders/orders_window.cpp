/*
 * Shows the orders and articles of a production record in two tables and lets the operator load an
 * order, book scrap, and enter, change, retire or cancel entries. Free functions open the record
 * for a single job; OffTheWindow runs them one after another on worker_ and brings the result back
 * to the window's thread, where the widgets and members are touched. Follow reads the orders, Show
 * takes them over, FillFrom writes the changed rows in slices and Filled settles the selection.
 * Writes end in a new reading, so the tables show what the record holds rather than what was
 * typed.
 */
#include "orders/orders_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionProgressBar>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <utility>

#include "core/ordered_worker.h"
#include "record/orders_report.h"
#include "record/record_database.h"

namespace tarkelo {

namespace {

// The values are the column positions in articlesTable_, so they have to keep the order of the
// header labels set in the constructor. kArticleState stays last because the column count is taken
// from it.
enum ArticleColumn { kArticleNumber, kArticleName, kArticleTime, kArticleCheck, kArticleState };

// The values index the table's columns, the header labels and the cells of OrderCells alike, so a
// column moved here has to move in all three. kProgress stands last because it has no text: it is
// drawn by ProgressDelegate.
enum Column { kNumber, kArticle, kQuantity, kGood, kScrap, kLeft, kState, kDue, kProgress };

// The columns from kNumber to kDue, counted from 0 to 7, so 8 of them. kProgress comes right after
// and stays outside the loops that write or measure text.
constexpr int kTextColumns = kDue + 1;
// Rows filled between two looks at the event loop: some milliseconds of the window's thread.
constexpr int kRowsPerSlice = 200;
// FillFrom stores the two counts under these roles in the progress cell and ProgressDelegate reads
// them from there, so both sides must use the same roles and number type.
constexpr int kGoodRole = Qt::UserRole;
constexpr int kQuantityRole = Qt::UserRole + 1;

// The texts of an order's row, by column up to kDue: the cells the order listing prints.
std::array<std::string, kTextColumns> RowTexts(const Order& order) {
    // Cells are matched to columns by position alone. If OrderCells gives fewer than eight the
    // remaining texts stay empty, and cells past the eighth are ignored.
    const std::vector<std::string> cells = OrderCells(order);
    std::array<std::string, kTextColumns> texts;
    for (std::size_t i = 0; i < texts.size() && i < cells.size(); ++i) texts[i] = cells[i];
    return texts;
}

// Decides two things at once: right alignment of a cell in FillFrom, and the shortcut in
// MeasureColumns that goes by the length of the text. A column added here must therefore hold
// plain digits.
bool NumberColumn(int column) {
    return column == kQuantity || column == kGood || column == kScrap || column == kLeft;
}

// The widths the text columns need for every row: the widest text measured with the table's
// font (on the worker: a table of thousands of orders is not measured on the window's thread),
// never narrower than the header.
std::vector<int> MeasureColumns(const std::vector<Order>& orders, const QFont& font,
                                std::vector<int> widths, int padding) {
    // `widths` comes in as the least widths and needs an entry for each text column, since it is
    // indexed by column below. The font is a copy taken on the window's thread, so no widget is
    // touched from here.
    const QFontMetrics metrics(font);
    std::array<std::size_t, kTextColumns> longest{};
    for (const Order& order : orders) {
        const std::array<std::string, kTextColumns> texts = RowTexts(order);
        for (std::size_t column = 0; column < texts.size(); ++column) {
            const std::string& text = texts[column];
            // Digits are of one width: only a longer count or date than before can be wider.
            const bool evenWidths = NumberColumn(int(column)) || int(column) == kDue;
            // Saves most of the measuring in count and date columns. With the quantities 10, 250,
            // 99 and 1000 in this order, 10, 250 and 1000 are measured, while 99 is skipped
            // because its two characters do not exceed the three seen before. Names and states are
            // measured every time, as a shorter text can be wider there.
            if (evenWidths && text.size() <= longest[column])
                continue;
            longest[column] = std::max(longest[column], text.size());
            // The padding is added to the text alone. The incoming width is a header's size hint,
            // which already has its own margins.
            widths[column] = std::max(
                widths[column], metrics.horizontalAdvance(QString::fromStdString(text)) + padding);
        }
    }
    return widths;
}

// An order's progress, good of quantity, drawn as a progress bar in its cell: one widget a row
// would make a table of thousands of orders slow to fill.
class ProgressDelegate final : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Takes both counts from the cell's roles, not from its text, and lets the widget's style draw
    // the bar, so it looks like the other progress bars of the application.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const qlonglong quantity = index.data(kQuantityRole).toLongLong();
        // Holds the bar within its range when more good pieces were made than ordered: 12 good of
        // 10 is drawn full and labelled 10/10. The true count stays readable in its own column.
        const qlonglong good = std::min(index.data(kGoodRole).toLongLong(), quantity);
        QStyleOptionProgressBar bar;
        bar.initFrom(option.widget);
        bar.rect = option.rect;
        bar.state |= QStyle::State_Horizontal;
        bar.minimum = 0;
        bar.maximum = int(quantity);
        bar.progress = int(good);
        bar.text = QStringLiteral("%1/%2").arg(good).arg(quantity);
        bar.textVisible = true;
        bar.textAlignment = Qt::AlignCenter;
        const QStyle* style =
            option.widget != nullptr ? option.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ProgressBar, &bar, painter, option.widget);
    }
};

std::int64_t WallClockMs() {
    return QDateTime::currentMSecsSinceEpoch();
}

// The item is created without a parent; the caller has to hand it to a table with setItem, which
// takes ownership.
QTableWidgetItem* Cell(const std::string& text, bool number) {
    auto* item = new QTableWidgetItem(QString::fromStdString(text));
    if (number)
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

// The order to go on with after `finished`: the first after it in the list that is still to be
// made, else the first such before it; none when there is none.
std::string NextOrder(const std::vector<Order>& orders, const std::string& finished) {
    // `finished` is excluded by its number and not by its state, because the record may still show
    // it as open when the list is read.
    const auto open = [&](const Order& order) {
        return order.number != finished && order.state != OrderState::Done &&
               order.state != OrderState::Cancelled;
    };
    const auto at = std::find_if(orders.begin(), orders.end(),
                                 [&](const Order& order) { return order.number == finished; });
    // The search may start at the finished order itself, since `open` rejects it. If the number is
    // not in the list, the search covers the whole list from the start. For A open, B finished, C
    // cancelled and D open the result is D.
    const auto after = std::find_if(at == orders.end() ? orders.begin() : at, orders.end(), open);
    if (after != orders.end())
        return after->number;
    // Reached when nothing open follows, so what is found here lies before the finished order. For
    // A open, B finished and C done the result is A. An empty string means there is nothing left
    // to make.
    const auto first = std::find_if(orders.begin(), orders.end(), open);
    return first != orders.end() ? first->number : std::string();
}

// Runs `step` on the record at `recordPath` opened to write.
Result<void> InRecordToWrite(const std::string& recordPath,
                             const std::function<Result<void>(QSqlDatabase&)>& step) {
    // The record is opened for this one step and is a local of the call, so `step` must not keep
    // the database reference. If opening fails, `step` is not run; otherwise its own result is
    // passed on unchanged.
    RecordDatabase record;
    if (!record.Open(recordPath, RecordDatabase::Mode::Write))
        return Failure{"Nelze otevrit zaznam vyroby: " + record.Error()};
    return step(record.Db());
}

// Ten significant digits without trailing zeros: 12.5 gives "12.5" and 12.0 gives "12". A missing
// time gives an empty text, which SaveArticle in turn reads as no time, so an unset value survives
// an edit.
std::string SecondsText(const std::optional<double>& seconds) {
    return seconds ? QString::number(*seconds, 'g', 10).toStdString() : std::string();
}

// Why a dialog of the window cannot save, said in red in it (its label `errorName`).
void RefuseInDialog(QDialog& dialog, const std::string& why,
                    const QString& errorName = QStringLiteral("ArticleError")) {
    // The dialog must own a label of this name, as the pointer is used unchecked. The article
    // dialog names its label ArticleError, which is the default; the order dialog has to pass
    // OrderError.
    auto* error = dialog.findChild<QLabel*>(errorName);
    error->setText(QString::fromStdString(why));
    error->show();
}

}  // namespace

// Gives either an error text or a list of orders. An empty error with no orders is a valid answer,
// for a record without the article tables or without orders, and is shown as an empty table.
OrdersRead ReadOrdersOfRecord(const std::string& recordPath) {
    OrdersRead read;
    RecordDatabase record;
    if (!record.Open(recordPath, RecordDatabase::Mode::Read)) {
        read.error = "Nelze otevrit zaznam vyroby: " + record.Error();
        return read;
    }
    if (!HasArticleTables(record.Db()))
        return read;  // a record of an older version holds no orders
    Result<std::vector<Order>> orders = ReadOrders(record.Db());
    if (!orders)
        read.error = "Nelze cist zakazky: " + recordPath + ": " + orders.error();
    else
        read.orders = std::move(*orders);
    return read;
}

// Reads the order first and then the article it names, and gives both or a failure, so whoever
// loads an order does not get one without its article.
Result<OrderToLoad> ReadOrderToLoad(const std::string& recordPath, const std::string& number) {
    RecordDatabase record;
    if (!record.Open(recordPath, RecordDatabase::Mode::Read))
        return Failure{"Nelze otevrit zaznam vyroby: " + record.Error()};
    // Without the tables there can be no such order, so the operator is told that the order does
    // not exist instead of getting a database error.
    if (!HasArticleTables(record.Db()))
        return Failure{"zakazka " + number + " neexistuje"};
    Result<Order> order = FindOrder(record.Db(), number);
    if (!order)
        return Failure{order.error()};
    Result<Article> article = FindArticle(record.Db(), order->article);
    if (!article)
        return Failure{article.error()};
    return OrderToLoad{std::move(*order), std::move(*article)};
}

Result<void> BookScrapInRecord(const std::string& recordPath, const std::string& number,
                               std::int64_t pieces, std::int64_t bookedMs,
                               const std::string& reason) {
    return InRecordToWrite(recordPath, [&](QSqlDatabase& db) {
        return BookScrap(db, number, pieces, bookedMs, reason);
    });
}

// `adding` chooses between a new entry and a change of the one with the same number. SaveArticle
// gets it from the way the dialog was opened, not from a look into the record.
Result<void> WriteArticleToRecord(const std::string& recordPath, const Article& article,
                                  bool adding) {
    return InRecordToWrite(recordPath, [&](QSqlDatabase& db) {
        return adding ? AddArticle(db, article) : UpdateArticle(db, article);
    });
}

Result<void> RetireArticleInRecord(const std::string& recordPath, const std::string& number) {
    return InRecordToWrite(recordPath, [&](QSqlDatabase& db) { return RetireArticle(db, number); });
}

Result<void> WriteOrderToRecord(const std::string& recordPath, const Order& order) {
    return InRecordToWrite(recordPath, [&](QSqlDatabase& db) { return AddOrder(db, order); });
}

Result<void> CancelOrderInRecord(const std::string& recordPath, const std::string& number) {
    return InRecordToWrite(recordPath, [&](QSqlDatabase& db) {
        return SetOrderState(db, number, OrderState::Cancelled);
    });
}

// Callers expect retired articles in the list too: ShowArticles shows their state, and AskOrder
// leaves them out by itself.
Result<std::vector<Article>> ReadArticlesOfRecord(const std::string& recordPath) {
    RecordDatabase record;
    if (!record.Open(recordPath, RecordDatabase::Mode::Read))
        return Failure{"Nelze otevrit zaznam vyroby: " + record.Error()};
    if (!HasArticleTables(record.Db()))
        return std::vector<Article>{};  // a record of an older version holds none
    return ReadArticles(record.Db(), true);
}

// Builds the widgets, connects them and asks for the first reading. `nowMs` gives the time written
// with booked scrap; if it is empty, the wall clock is used.
OrdersWindow::OrdersWindow(std::string recordPath, std::vector<std::string> scrapReasons,
                           QWidget* parent, std::function<std::int64_t()> nowMs)
    : QWidget(parent, Qt::Window),
      recordPath_(std::move(recordPath)),
      reasons_(std::move(scrapReasons)),
      nowMs_(nowMs ? std::move(nowMs) : WallClockMs),
      worker_(std::make_unique<OrderedWorker>(QStringLiteral("tarkelo-zakazky"))) {
    setObjectName(QStringLiteral("OrdersWindow"));
    setWindowTitle(QStringLiteral("Zakazky"));
    resize(900, 520);

    scan_ = new QLineEdit(this);
    scan_->setObjectName(QStringLiteral("ScanField"));
    scan_->setPlaceholderText(QStringLiteral("cislo zakazky, Enter"));
    load_ = new QPushButton(QStringLiteral("Nacist zakazku"), this);
    load_->setObjectName(QStringLiteral("LoadOrderButton"));
    scrapPiece_ = new QPushButton(QStringLiteral("Zmetek"), this);
    scrapPiece_->setObjectName(QStringLiteral("ScrapPieceButton"));
    bookScrap_ = new QPushButton(QStringLiteral("Zapsat zmetky"), this);
    bookScrap_->setObjectName(QStringLiteral("BookScrapButton"));
    saveArticle_ = new QPushButton(QStringLiteral("Ulozit jako artikl..."), this);
    saveArticle_->setObjectName(QStringLiteral("SaveArticleButton"));
    editArticle_ = new QPushButton(QStringLiteral("Upravit..."), this);
    editArticle_->setObjectName(QStringLiteral("EditArticleButton"));
    retireArticle_ = new QPushButton(QStringLiteral("Vyradit"), this);
    retireArticle_->setObjectName(QStringLiteral("RetireArticleButton"));
    newOrder_ = new QPushButton(QStringLiteral("Nova zakazka..."), this);
    newOrder_->setObjectName(QStringLiteral("NewOrderButton"));
    cancelOrder_ = new QPushButton(QStringLiteral("Zrusit zakazku"), this);
    cancelOrder_->setObjectName(QStringLiteral("CancelOrderButton"));
    // Enter in the scan field selects; it never presses a button of the window.
    for (QPushButton* button : {load_, scrapPiece_, bookScrap_, saveArticle_, editArticle_,
                                retireArticle_, newOrder_, cancelOrder_})
        button->setAutoDefault(false);
    message_ = new QLabel(this);
    message_->setObjectName(QStringLiteral("Message"));
    message_->setWordWrap(true);
    message_->hide();

    table_ = new QTableWidget(this);
    table_->setObjectName(QStringLiteral("OrdersTable"));
    table_->setColumnCount(kProgress + 1);
    table_->setHorizontalHeaderLabels(
        {QStringLiteral("Zakazka"), QStringLiteral("Artikl"), QStringLiteral("Kusu"),
         QStringLiteral("Dobrych"), QStringLiteral("Zmetku"), QStringLiteral("Zbyva"),
         QStringLiteral("Stav"), QStringLiteral("Termin"), QStringLiteral("Prubeh")});
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->verticalHeader()->setVisible(false);
    // The columns take the widths measured with each reading (Show), not their contents' on the
    // window's thread.
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // The last column is kProgress, which has no measured width: it takes the room the text
    // columns leave.
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->setItemDelegateForColumn(kProgress, new ProgressDelegate(table_));
    // Must come after the header labels are set, since the size hints are taken from them. These
    // widths are the floor MeasureColumns starts from, so a column is not cut narrower than its
    // title, even in an empty table.
    for (int column = 0; column < kTextColumns; ++column)
        leastWidths_.push_back(table_->horizontalHeader()->sectionSizeHint(column));
    // Item views leave the focus frame's margin plus one pixel on both sides of a text. With a
    // margin of 2 this gives 2 * (2 + 1) = 6 pixels, without which a column measured exactly to
    // its text would cut it.
    cellPadding_ =
        2 * (table_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table_) + 1);

    articlesTable_ = new QTableWidget(this);
    articlesTable_->setObjectName(QStringLiteral("ArticlesTable"));
    articlesTable_->setColumnCount(kArticleState + 1);
    articlesTable_->setHorizontalHeaderLabels({QStringLiteral("Artikl"), QStringLiteral("Nazev"),
                                               QStringLiteral("Takt s"), QStringLiteral("Kontrola"),
                                               QStringLiteral("Stav")});
    articlesTable_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    articlesTable_->setSelectionBehavior(QAbstractItemView::SelectRows);
    articlesTable_->setSelectionMode(QAbstractItemView::SingleSelection);
    articlesTable_->verticalHeader()->setVisible(false);
    articlesTable_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    articlesTable_->horizontalHeader()->setStretchLastSection(true);
    auto* articlesPage = new QWidget(this);
    auto* articleButtons = new QHBoxLayout;
    articleButtons->addWidget(editArticle_);
    articleButtons->addWidget(retireArticle_);
    articleButtons->addStretch(1);
    auto* articlesLayout = new QVBoxLayout(articlesPage);
    articlesLayout->setContentsMargins(0, 0, 0, 0);
    articlesLayout->addWidget(articlesTable_, 1);
    articlesLayout->addLayout(articleButtons);
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("OrdersTabs"));
    tabs_->addTab(table_, QStringLiteral("Zakazky"));
    tabs_->addTab(articlesPage, QStringLiteral("Artikly"));

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Zakazka:"), this));
    top->addWidget(scan_, 1);
    top->addWidget(load_);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(scrapPiece_);
    bottom->addWidget(bookScrap_);
    bottom->addWidget(newOrder_);
    bottom->addWidget(cancelOrder_);
    bottom->addStretch(1);
    bottom->addWidget(saveArticle_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(message_);
    layout->addWidget(tabs_, 1);
    layout->addLayout(bottom);
    // Keeps the layout from imposing a minimum size on the window, so the window does not have to
    // grow when the message line appears or wraps.
    layout->setSizeConstraint(QLayout::SetNoConstraint);

    // Set up here but started in showEvent and stopped in hideEvent, so a hidden window does not
    // go on reading the record.
    follow_ = new QTimer(this);
    follow_->setObjectName(QStringLiteral("FollowTimer"));
    follow_->setInterval(kFollowMs);
    connect(follow_, &QTimer::timeout, this, [this] { Follow(); });
    connect(scan_, &QLineEdit::returnPressed, this, [this] {
        // Scanned or typed, the number is trimmed and the field emptied at once, ready for the
        // next scan. An empty line does nothing. scanned_ can be set after SelectOrder has asked
        // for a reading, because the answer comes through the event loop and so not before this
        // handler has returned.
        const std::string number = scan_->text().trimmed().toStdString();
        scan_->clear();
        if (!number.empty() && !SelectOrder(number))
            scanned_ = true;  // not in the table read last: entered, if the record has it not
    });
    connect(load_, &QPushButton::clicked, this, [this] { LoadSelected(); });
    connect(scrapPiece_, &QPushButton::clicked, this, [this] {
        // This button books one piece to the order now running, whatever row is selected, under
        // the first of the configured reasons. The dialog of AskScrap goes by the selected row
        // first instead.
        const std::string current = CurrentOrder ? CurrentOrder() : std::string();
        if (current.empty()) {
            Say("Zadna zakazka neni nactena");
            return;
        }
        Book(current, 1, reasons_.empty() ? std::string() : reasons_.front());
    });
    connect(bookScrap_, &QPushButton::clicked, this, [this] { AskScrap(); });
    connect(saveArticle_, &QPushButton::clicked, this, [this] { AskArticle(nullptr); });
    connect(editArticle_, &QPushButton::clicked, this, [this] {
        const std::string number = SelectedArticle();
        const auto article = std::find_if(articles_.begin(), articles_.end(),
                                          [&](const Article& a) { return a.number == number; });
        if (article == articles_.end()) {
            Say("Vyberte artikl");
            return;
        }
        // The pointer leads into articles_, which the next ShowArticles replaces. AskArticle uses
        // it only until it returns and keeps no copy of it in its connections.
        AskArticle(&*article);
    });
    connect(retireArticle_, &QPushButton::clicked, this, [this] { RetireSelected(); });
    connect(newOrder_, &QPushButton::clicked, this, [this] { AskOrder({}); });
    connect(cancelOrder_, &QPushButton::clicked, this, [this] { CancelSelected(); });
    // The articles are read when their tab is looked at: their jobs are too big to follow.
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int tab) {
        // Index 1 is the articles page, the second one added above. The articles are thus read
        // again at each change to that tab, not once for the life of the window.
        if (tab == 1)
            ReloadArticles();
    });
    // The scanner types into the scan field: it has the focus whenever the window opens.
    setFocusProxy(scan_);
    // Last on purpose: the reading takes the table's font, the least widths and the padding, and
    // needs the worker, all of which are set up above.
    Reload();
}

OrdersWindow::~OrdersWindow() {
    follow_->stop();
    worker_.reset();  // work under way ends before the members it answers to go
    // The dialogs go while this is still an orders window: their end tells it (it forgets
    // them), which from the base class's destructor would reach a window no longer whole.
    delete scrapDialog_;
    // A dialog that is already gone has set its pointer to null through its destroyed signal, and
    // deleting null does nothing.
    delete articleDialog_;
    delete orderDialog_;
}

// Runs `work` on the worker and then `done` on the window's thread with its result. `work` must
// use only what it has captured by value, as the window's members may change meanwhile; `done` may
// touch widgets and members freely. Jobs go to a single worker, so a reading posted after a write
// is meant to see that write.
template <class T>
void OrdersWindow::OffTheWindow(std::function<T()> work, std::function<void(T)> done) {
    // Counted up here and down in the queued call, both on the window's thread, so the counter
    // needs no lock.
    ++pending_;
    worker_->Post([this, work = std::move(work), done = std::move(done)] {
        T result = work();
        // The queued call has the window as its context: Qt drops it if the window is destroyed
        // before it is delivered. The job itself uses `this` on the worker's thread, which is why
        // the destructor ends the worker first.
        QMetaObject::invokeMethod(
            this,
            [this, done, result = std::move(result)]() mutable {
                --pending_;
                done(std::move(result));
            },
            Qt::QueuedConnection);
    });
}

// An empty text hides the line, so Say({}) is the way to take back an earlier message. Failures
// are red; a success passes false and gets the normal colour.
void OrdersWindow::Say(const std::string& text, bool failure) {
    message_->setStyleSheet(failure ? QStringLiteral("color: red") : QString());
    message_->setText(QString::fromStdString(text));
    message_->setVisible(!text.empty());
}

void OrdersWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    follow_->start();
    scan_->setFocus(Qt::ActiveWindowFocusReason);
}

void OrdersWindow::hideEvent(QHideEvent* event) {
    follow_->stop();
    QWidget::hideEvent(event);
}

// Whoever wants a certain row selected sets wanted_ or after_ before calling this, because Show
// looks at them when the reading arrives.
void OrdersWindow::Reload() {
    reading_ = false;  // a reading asked for now is not merged into one already on its way
    Follow();
}

void OrdersWindow::Follow() {
    // Called by the timer and by Reload. If a reading takes longer than the timer's interval, the
    // ticks in between add no further ones, so they cannot pile up on the worker.
    if (std::exchange(reading_, true))
        return;
    // Path, font, least widths and padding are copied now, on the window's thread. Reading and
    // measuring both happen on the worker, so a long list costs the window only the filling of the
    // rows.
    OffTheWindow<Reading>(
        [path = recordPath_, font = table_->font(), least = leastWidths_, padding = cellPadding_] {
            Reading reading{ReadOrdersOfRecord(path), {}};
            reading.widths = MeasureColumns(reading.read.orders, font, least, padding);
            return reading;
        },
        [this](Reading reading) {
            reading_ = false;
            // A reading equal to the one shown is dropped, so an idle record costs no work on the
            // table. One that a selection is waiting for goes through even if nothing changed, as
            // Filled is where the selection is made or reported missing.
            if (!(reading.read == shown_) || !wanted_.empty() || !after_.empty())
                Show(std::move(reading));
        });
}

// Takes over a reading in a fixed order: find out which order is to be selected, say or clear the
// error, set the widths, make room for the rows, then start the filling. Filled does the rest once
// the last slice is written. After a failed reading there are no orders, so the table ends up
// empty under the error.
void OrdersWindow::Show(Reading reading) {
    const bool failedBefore = !shown_.error.empty();
    shown_ = std::move(reading.read);
    // Taken before the rows change under the selection.
    std::string selected = wanted_.empty() ? SelectedOrder() : wanted_;
    // New rows that are not written yet have no items, so the table itself cannot say what was to
    // be selected. fillSelect_ carries the choice over from the filling that this reading cuts
    // short.
    if (filling_ && wanted_.empty())
        selected = fillSelect_;  // the rows are not all there yet: the one it was to be
    // Outranks both the present selection and wanted_, which is cleared so that Filled does not
    // report on it. The exchange uses up after_, so later readings keep the selection as it is.
    if (!after_.empty()) {
        selected = NextOrder(shown_.orders, std::exchange(after_, {}));
        wanted_.clear();
    }
    fillSelect_ = selected;
    if (!shown_.error.empty())
        Say(shown_.error);
    else if (failedBefore)
        Say({});  // read again after all
    QHeaderView* header = table_->horizontalHeader();
    // Only the text columns are set. A width the operator has dragged lasts until the next reading
    // that is shown.
    for (int column = 0; column < int(reading.widths.size()); ++column)
        header->resizeSection(column, reading.widths[std::size_t(column)]);
    // The table only grows here. Surplus rows are cut in Filled, so a shorter list does not take
    // away rows, and the selection with them, before the new contents are in.
    if (table_->rowCount() < int(shown_.orders.size()))
        table_->setRowCount(int(shown_.orders.size()));
    // inTable_ holds, row by row, the order that the table displays. It must cover both the old
    // rows and the new ones, as the loop below and FillFrom compare by row index; a new entry is
    // an empty order and so differs from a real one.
    inTable_.resize(std::max(inTable_.size(), shown_.orders.size()));
    int changed = 0;
    for (std::size_t row = 0; row < shown_.orders.size(); ++row)
        changed += !(inTable_[row] == shown_.orders[row]);
    filling_ = true;
    // A filling of more than a slice is not drawn until it is whole: a table of thousands of
    // orders drawn after each slice would take the window's thread for longer than the slices.
    if (changed > kRowsPerSlice)
        table_->setUpdatesEnabled(false);
    // The raised generation makes a slice still waiting from an earlier filling return without
    // doing anything. Starting again at row 0 is cheap, because rows already written match
    // inTable_ and are skipped.
    FillFrom(0, ++fillGeneration_);
}

// Writes up to kRowsPerSlice changed rows and then lets the event loop run. With 450 new orders
// the calls start at rows 0, 200 and 400, and the third, after 50 rows, goes on to Filled.
void OrdersWindow::FillFrom(int from, int generation) {
    if (generation != fillGeneration_)
        return;  // a newer reading fills the table
    const int rows = int(shown_.orders.size());
    // The rows there are kept and only what changed is written: a reading during a run changes
    // a few counts of one order.
    const auto cell = [this](int row, int column, const std::string& text) {
        const QString shown = QString::fromStdString(text);
        QTableWidgetItem* item = table_->item(row, column);
        if (item == nullptr)
            table_->setItem(row, column, Cell(text, NumberColumn(column)));
        else if (item->text() != shown)
            item->setText(shown);
    };
    int row = from;
    // Only written rows count against the slice, so unchanged ones are passed over at the price of
    // a comparison. A change in row 3000 alone is thus reached in a single call.
    for (int written = 0; row < rows && written < kRowsPerSlice; ++row) {
        const Order& order = shown_.orders[std::size_t(row)];
        if (inTable_[std::size_t(row)] == order)
            continue;  // the row shows it already
        ++written;
        // Noted before the cells are written, which is sound because the whole row is written
        // within this call. A filling cut short between slices therefore leaves inTable_ true for
        // the rows done so far, and the next one builds on it.
        inTable_[std::size_t(row)] = order;
        const std::array<std::string, kTextColumns> texts = RowTexts(order);
        for (int column = 0; column < kTextColumns; ++column)
            cell(row, column, texts[std::size_t(column)]);
        // The progress cell gets no text, just the two counts for ProgressDelegate. Writing them
        // only when they differ spares a repaint of the bar.
        QTableWidgetItem* progress = table_->item(row, kProgress);
        if (progress == nullptr) {
            progress = new QTableWidgetItem;
            table_->setItem(row, kProgress, progress);
        }
        // An item without data answers 0 for both roles. For a new item and an order with 0 good
        // of 0 pieces neither comparison would notice a difference, so the isValid test is what
        // gets the data stored.
        if (progress->data(kGoodRole).toLongLong() != order.good ||
            progress->data(kQuantityRole).toLongLong() != order.quantity ||
            !progress->data(kGoodRole).isValid()) {
            progress->setData(kGoodRole, qlonglong(order.good));
            progress->setData(kQuantityRole, qlonglong(order.quantity));
        }
    }
    if (row < rows) {
        // A delay of 0 puts the next slice behind the events already waiting, so clicks and keys
        // are handled in between. With the window as context the call is dropped if the window
        // goes away first.
        QTimer::singleShot(0, this, [this, row, generation] { FillFrom(row, generation); });
        return;
    }
    Filled();
}

// Runs once for each filling that reaches its end; one overtaken by a newer reading does not come
// here. Drawing is switched on again here and nowhere else, so it stays off across overtaken
// fillings until one is whole.
void OrdersWindow::Filled() {
    filling_ = false;
    table_->setUpdatesEnabled(true);
    if (table_->rowCount() > int(shown_.orders.size()))
        table_->setRowCount(int(shown_.orders.size()));
    // Cut together with the rows: entries left over would claim that rows shown later are already
    // written, and FillFrom would skip them though their items are gone.
    inTable_.resize(shown_.orders.size());
    int selectedRow = -1;
    for (int row = 0; row < int(shown_.orders.size()); ++row) {
        if (shown_.orders[std::size_t(row)].number == fillSelect_)
            selectedRow = row;
    }
    // The selection is set by order number, not by row, so it stays with its order when orders are
    // added or removed above it. If the order is gone, nothing stays selected, and no button acts
    // on a neighbour by mistake.
    if (selectedRow >= 0)
        table_->selectRow(selectedRow);
    else
        table_->clearSelection();
    if (!wanted_.empty()) {
        if (selectedRow < 0)
            Say("Zakazka " + wanted_ + " neni v zaznamu vyroby");
        else
            Say({});
        // Only a number from the scan field opens the entry form. An order looked for through
        // SelectOrder by other code, or one just saved, gets no more than the message.
        if (selectedRow < 0 && std::exchange(scanned_, false))
            AskOrder(wanted_);  // a scanned order the record lacks is entered here
        scanned_ = false;
        // Cleared after AskOrder, which is given a reference to this very string.
        wanted_.clear();
    }
}

// Remembers the finished order and reads the record again. The choice is made in Show from the
// fresh list, since the states known now may be out of date.
void OrdersWindow::SelectNextOrder(const std::string& finished) {
    after_ = finished;
    Reload();
}

// Returns true if the order was in the last reading and is now selected. False means that the
// answer is still to come: Filled will select the order or say that it is missing.
bool OrdersWindow::SelectOrder(const std::string& number) {
    for (int row = 0; row < int(shown_.orders.size()); ++row) {
        if (shown_.orders[std::size_t(row)].number == number) {
            // The row exists even while the table is being filled, because Show adds all the rows
            // before the first slice.
            table_->selectRow(row);
            fillSelect_ = number;  // kept when rows still being filled come in
            Say({});
            return true;
        }
    }
    // Entered since the last reading, perhaps: read again and select it then.
    wanted_ = number;
    Reload();
    return false;
}

// Reads the number from the cell and not from shown_: Show calls this after it has replaced shown_
// but before the rows change, when a row index would already point to another order.
std::string OrdersWindow::SelectedOrder() const {
    const QList<QTableWidgetItem*> chosen = table_->selectedItems();
    if (chosen.isEmpty())
        return {};
    const QTableWidgetItem* number = table_->item(chosen.front()->row(), kNumber);
    return number != nullptr ? number->text().toStdString() : std::string();
}

// The table only supplies the number. The order and its article are read again from the record, so
// what is passed to OnLoad is their state at that moment, not at the last reading.
void OrdersWindow::LoadSelected() {
    const std::string number = SelectedOrder();
    if (number.empty()) {
        Say("Vyberte zakazku");
        return;
    }
    OffTheWindow<Result<OrderToLoad>>(
        [path = recordPath_, number] { return ReadOrderToLoad(path, number); },
        [this](Result<OrderToLoad> read) {
            if (!read) {
                Say(read.error());
                return;
            }
            Say({});
            if (OnLoad)
                OnLoad(*read);
        });
}

// The selected row comes first and the order being run is the fallback. Empty if there is neither,
// which callers must treat as nothing to book to.
std::string OrdersWindow::OrderForBooking() const {
    const std::string selected = SelectedOrder();
    if (!selected.empty())
        return selected;
    return CurrentOrder ? CurrentOrder() : std::string();
}

void OrdersWindow::AskScrap() {
    const std::string number = OrderForBooking();
    if (number.empty()) {
        Say("Vyberte zakazku");
        return;
    }
    // One scrap dialog at a time. An open one is brought forward and keeps the order it was opened
    // for, even if another row is selected by now.
    if (scrapDialog_ != nullptr) {
        scrapDialog_->raise();
        scrapDialog_->activateWindow();
        return;
    }
    // Not modal: the window, the form and the tick go on while the operator counts the pieces.
    auto* dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("ScrapDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(false);
    dialog->setWindowTitle(QString::fromStdString("Zmetky zakazky " + number));
    scrapPieces_ = new QSpinBox(dialog);
    scrapPieces_->setObjectName(QStringLiteral("ScrapPieces"));
    scrapPieces_->setRange(1, int(kMaxOrderQuantity));
    scrapReason_ = new QComboBox(dialog);
    scrapReason_->setObjectName(QStringLiteral("ScrapReason"));
    for (const std::string& reason : reasons_)
        scrapReason_->addItem(QString::fromStdString(reason));
    auto* buttons = new QDialogButtonBox(dialog);
    buttons->addButton(QStringLiteral("Zapsat"), QDialogButtonBox::AcceptRole)
        ->setObjectName(QStringLiteral("ScrapBookButton"));
    buttons->addButton(QStringLiteral("Zrusit"), QDialogButtonBox::RejectRole);
    auto* form = new QFormLayout(dialog);
    form->addRow(QStringLiteral("Zakazka:"), new QLabel(QString::fromStdString(number), dialog));
    form->addRow(QStringLiteral("Kusu:"), scrapPieces_);
    form->addRow(QStringLiteral("Duvod:"), scrapReason_);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    // The number is captured by value, so the pieces go to the order named in the dialog's title,
    // although the selection may have changed while it was open. The two fields still exist at
    // this point, as the dialog is deleted only after it has closed.
    connect(dialog, &QDialog::accepted, this, [this, number] {
        Book(number, scrapPieces_->value(), scrapReason_->currentText().toStdString());
    });
    // Deletion on close would leave three dangling pointers. Cleared here, they also let AskScrap
    // open a new dialog.
    connect(dialog, &QObject::destroyed, this, [this] {
        scrapDialog_ = nullptr;
        scrapPieces_ = nullptr;
        scrapReason_ = nullptr;
    });
    scrapDialog_ = dialog;
    dialog->show();
}

void OrdersWindow::Book(const std::string& number, std::int64_t pieces, const std::string& reason) {
    // The time is taken in the capture, so at the click and on the window's thread. Scrap that
    // waits behind other jobs on the worker is still recorded with the time it was reported.
    OffTheWindow<Result<void>>(
        [path = recordPath_, number, pieces, reason, now = nowMs_()] {
            return BookScrapInRecord(path, number, pieces, now, reason);
        },
        [this, number, pieces, reason](Result<void> booked) {
            if (!booked)
                Say("Zmetky nelze zapsat: " + booked.error());
            else
                Say("Zapsano zmetku: " + std::to_string(pieces) + ", zakazka " + number + ", " +
                        reason,
                    false);
            // Read again after a failure as well, so that the table agrees with the record either
            // way.
            Reload();
        });
}

// ---- Articles ----

void OrdersWindow::ReloadArticles() {
    OffTheWindow<Result<std::vector<Article>>>(
        [path = recordPath_] { return ReadArticlesOfRecord(path); },
        [this](Result<std::vector<Article>> read) { ShowArticles(std::move(read)); });
}

// A failed reading leaves the table and articles_ as they were, under the message. Otherwise all
// rows are written anew, unlike the orders, and the selection is found again by number.
void OrdersWindow::ShowArticles(Result<std::vector<Article>> read) {
    if (!read) {
        Say("Nelze cist artikly: " + read.error());
        return;
    }
    // Has to be read before clearContents, which deletes the cells it is taken from.
    const std::string selected = SelectedArticle();
    articles_ = std::move(*read);
    articlesTable_->clearContents();
    articlesTable_->setRowCount(int(articles_.size()));
    int selectedRow = -1;
    for (int row = 0; row < int(articles_.size()); ++row) {
        const Article& article = articles_[std::size_t(row)];
        articlesTable_->setItem(row, kArticleNumber, Cell(article.number, false));
        articlesTable_->setItem(row, kArticleName, Cell(article.name, false));
        articlesTable_->setItem(row, kArticleTime,
                                Cell(SecondsText(article.idealPieceSeconds), true));
        articlesTable_->setItem(row, kArticleCheck,
                                Cell(article.firstPieceCheck ? "ano" : "ne", false));
        articlesTable_->setItem(row, kArticleState,
                                Cell(article.retired ? "vyrazen" : "platny", false));
        if (article.number == selected)
            selectedRow = row;
    }
    if (selectedRow >= 0)
        articlesTable_->selectRow(selectedRow);
}

std::string OrdersWindow::SelectedArticle() const {
    const QList<QTableWidgetItem*> chosen = articlesTable_->selectedItems();
    if (chosen.isEmpty())
        return {};
    const QTableWidgetItem* number = articlesTable_->item(chosen.front()->row(), kArticleNumber);
    return number != nullptr ? number->text().toStdString() : std::string();
}

void OrdersWindow::RetireSelected() {
    const std::string number = SelectedArticle();
    if (number.empty()) {
        Say("Vyberte artikl");
        return;
    }
    // The number is copied into the job, so a selection changed in the meantime does not alter
    // which article is retired. The row stays in the table afterwards, with its state changed.
    OffTheWindow<Result<void>>(
        [path = recordPath_, number] { return RetireArticleInRecord(path, number); },
        [this, number](Result<void> retired) {
            if (!retired)
                Say("Artikl nelze vyradit: " + retired.error());
            else
                Say("Artikl " + number + " vyrazen: pro nove zakazky se nenabizi", false);
            ReloadArticles();
        });
}

// Opens the form for a new article when `editing` is null, otherwise for a change of that one. If
// the dialog is already open it is only brought forward and `editing` is ignored, so text half
// entered is not lost.
void OrdersWindow::AskArticle(const Article* editing) {
    if (articleDialog_ != nullptr) {
        articleDialog_->raise();
        articleDialog_->activateWindow();
        return;
    }
    // Not modal: the window, the form and the tick go on while the operator names the article.
    auto* dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("ArticleDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(false);
    dialog->setWindowTitle(editing != nullptr ? QString::fromStdString("Artikl " + editing->number)
                                              : QStringLiteral("Ulozit jako artikl"));
    const auto field = [dialog](const char* name, const std::string& text) {
        auto* edit = new QLineEdit(QString::fromStdString(text), dialog);
        edit->setObjectName(QString::fromLatin1(name));
        return edit;
    };
    QLineEdit* number = field("ArticleNumber", editing != nullptr ? editing->number : "");
    number->setMaxLength(int(kMaxNumberLength));
    number->setReadOnly(editing != nullptr);  // an article's runs name it by its number
    QLineEdit* name = field("ArticleName", editing != nullptr ? editing->name : "");
    QLineEdit* seconds = field("ArticleIdealTime",
                               editing != nullptr ? SecondsText(editing->idealPieceSeconds) : "");
    seconds->setPlaceholderText(QStringLiteral("nepovinne, napr. 12,5"));
    auto* check = new QCheckBox(QStringLiteral("Kontrola prvniho kusu"), dialog);
    check->setObjectName(QStringLiteral("ArticleCheck"));
    // The check is ticked for a new article; an existing one brings its own setting.
    check->setChecked(editing == nullptr || editing->firstPieceCheck);
    auto* error = new QLabel(dialog);
    error->setObjectName(QStringLiteral("ArticleError"));
    error->setStyleSheet(QStringLiteral("color: red"));
    error->setWordWrap(true);
    error->hide();
    auto* buttons = new QDialogButtonBox(dialog);
    buttons->addButton(QStringLiteral("Ulozit"), QDialogButtonBox::AcceptRole)
        ->setObjectName(QStringLiteral("ArticleSaveButton"));
    buttons->addButton(QStringLiteral("Zrusit"), QDialogButtonBox::RejectRole);
    auto* form = new QFormLayout(dialog);
    form->addRow(QStringLiteral("Cislo artiklu:"), number);
    form->addRow(QStringLiteral("Nazev:"), name);
    form->addRow(QStringLiteral("Takt na kus (s):"), seconds);
    form->addRow(check);
    form->addRow(error);
    form->addRow(buttons);
    // The connection below outlives `editing`, whose article goes with the next ShowArticles. It
    // therefore keeps this flag and not the pointer.
    const bool adding = editing == nullptr;
    // The dialog stays open until the record has the article: a refusal is said in it.
    connect(buttons, &QDialogButtonBox::accepted, this, [this, adding] { SaveArticle(adding); });
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    connect(dialog, &QObject::destroyed, this, [this] { articleDialog_ = nullptr; });
    articleDialog_ = dialog;
    dialog->show();
}

// Collects the fields, checks them here and writes on the worker. What can be refused without the
// record is refused at once; a refusal by the record comes later, into the dialog if it is still
// there and otherwise into the window's message line.
void OrdersWindow::SaveArticle(bool adding) {
    QDialog* dialog = articleDialog_;
    if (dialog == nullptr)
        return;
    const auto refuse = [dialog](const std::string& why) { RefuseInDialog(*dialog, why); };
    Article article;
    article.number = dialog->findChild<QLineEdit*>(QStringLiteral("ArticleNumber"))
                         ->text()
                         .trimmed()
                         .toStdString();
    article.name = dialog->findChild<QLineEdit*>(QStringLiteral("ArticleName"))
                       ->text()
                       .trimmed()
                       .toStdString();
    const std::string seconds = dialog->findChild<QLineEdit*>(QStringLiteral("ArticleIdealTime"))
                                    ->text()
                                    .trimmed()
                                    .toStdString();
    // An empty field leaves the time unset, which is allowed. Anything entered must be a number
    // above zero, so "0" and "abc" are both refused, the text being repeated in the message.
    if (!seconds.empty()) {
        article.idealPieceSeconds = DecimalNumber(seconds);
        if (!article.idealPieceSeconds || *article.idealPieceSeconds <= 0) {
            refuse("Takt " + seconds + " neni kladne cislo");
            return;
        }
    }
    article.firstPieceCheck =
        dialog->findChild<QCheckBox*>(QStringLiteral("ArticleCheck"))->isChecked();
    // Done for an edited article as well as for a new one: saving passes on the job text and
    // parameters the form holds now, together with the changed name or time.
    if (CurrentJob) {  // taken now, at "Ulozit": what the form holds at this moment
        JobOfTheForm job = CurrentJob();
        article.jobText = std::move(job.jobText);
        article.parameters = std::move(job.parameters);
    }
    if (Result<void> checked = CheckArticle(article); !checked) {
        refuse("Artikl nelze ulozit: " + checked.error());
        return;
    }
    OffTheWindow<Result<void>>(
        [path = recordPath_, article, adding] {
            return WriteArticleToRecord(path, article, adding);
        },
        [this, number = article.number, asked = QPointer<QDialog>(dialog)](Result<void> saved) {
            if (!saved) {
                if (asked)  // still open: the operator corrects it there
                    RefuseInDialog(*asked, "Artikl nelze ulozit: " + saved.error());
                else
                    Say("Artikl nelze ulozit: " + saved.error());
                return;
            }
            if (asked)
                asked->accept();
            Say("Artikl " + number + " ulozen", false);
            ReloadArticles();
        });
}

// ---- Orders entered and cancelled ----

void OrdersWindow::AskOrder(const std::string& number) {
    // With the form already open, a scanned number replaces the one in it and the other fields
    // stay. Called with no number, as from the button, this changes nothing in it.
    if (orderDialog_ != nullptr) {
        if (!number.empty())
            orderDialog_->findChild<QLineEdit*>(QStringLiteral("OrderNumber"))
                ->setText(QString::fromStdString(number));
        orderDialog_->raise();
        orderDialog_->activateWindow();
        return;
    }
    // Not modal: the window, the form and the tick go on while the operator enters the order.
    auto* dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("OrderDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(false);
    dialog->setWindowTitle(QStringLiteral("Nova zakazka"));
    const auto field = [dialog](const char* name, const std::string& text) {
        auto* edit = new QLineEdit(QString::fromStdString(text), dialog);
        edit->setObjectName(QString::fromLatin1(name));
        return edit;
    };
    QLineEdit* numberField = field("OrderNumber", number);
    numberField->setMaxLength(int(kMaxNumberLength));
    auto* article = new QComboBox(dialog);
    article->setObjectName(QStringLiteral("OrderArticle"));
    QLineEdit* quantity = field("OrderQuantity", "");
    QLineEdit* due = field("OrderDue", "");
    due->setPlaceholderText(QStringLiteral("nepovinne, RRRR-MM-DD"));
    QLineEdit* note = field("OrderNote", "");
    note->setMaxLength(int(kMaxNoteLength));
    auto* error = new QLabel(dialog);
    error->setObjectName(QStringLiteral("OrderError"));
    error->setStyleSheet(QStringLiteral("color: red"));
    error->setWordWrap(true);
    error->hide();
    auto* buttons = new QDialogButtonBox(dialog);
    buttons->addButton(QStringLiteral("Ulozit"), QDialogButtonBox::AcceptRole)
        ->setObjectName(QStringLiteral("OrderSaveButton"));
    buttons->addButton(QStringLiteral("Zrusit"), QDialogButtonBox::RejectRole);
    auto* form = new QFormLayout(dialog);
    form->addRow(QStringLiteral("Cislo zakazky:"), numberField);
    form->addRow(QStringLiteral("Artikl:"), article);
    form->addRow(QStringLiteral("Kusu:"), quantity);
    form->addRow(QStringLiteral("Termin:"), due);
    form->addRow(QStringLiteral("Poznamka:"), note);
    form->addRow(error);
    form->addRow(buttons);
    // The dialog stays open until the record has the order: a refusal is said in it.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { SaveOrder(); });
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    connect(dialog, &QObject::destroyed, this, [this] { orderDialog_ = nullptr; });
    orderDialog_ = dialog;
    dialog->show();
    if (!number.empty())
        quantity->setFocus(Qt::OtherFocusReason);  // the scan gave the number
    // The articles a new order may name: read off the window, the retired ones left out.
    OffTheWindow<Result<std::vector<Article>>>(
        [path = recordPath_] { return ReadArticlesOfRecord(path); },
        [asked = QPointer<QComboBox>(article),
         dialog = QPointer<QDialog>(dialog)](Result<std::vector<Article>> read) {
            if (!asked || !dialog)
                return;
            if (!read) {
                RefuseInDialog(*dialog, "Nelze cist artikly: " + read.error(),
                               QStringLiteral("OrderError"));
                return;
            }
            for (const Article& offered : *read) {
                if (!offered.retired)
                    asked->addItem(QString::fromStdString(offered.number));
            }
        });
}

// Works like SaveArticle: check the fields here, write on the worker, close the dialog only after
// the record has accepted the order.
void OrdersWindow::SaveOrder() {
    QDialog* dialog = orderDialog_;
    if (dialog == nullptr)
        return;
    const auto refuse = [dialog](const std::string& why) {
        RefuseInDialog(*dialog, why, QStringLiteral("OrderError"));
    };
    const auto text = [dialog](const char* name) {
        return dialog->findChild<QLineEdit*>(QString::fromLatin1(name))
            ->text()
            .trimmed()
            .toStdString();
    };
    Order order;
    order.number = text("OrderNumber");
    order.article =
        dialog->findChild<QComboBox*>(QStringLiteral("OrderArticle"))->currentText().toStdString();
    order.due = text("OrderDue");
    order.note = text("OrderNote");
    const std::string quantity = text("OrderQuantity");
    bool whole = false;
    // toLongLong accepts only a whole number, so an empty field, "12,5" and "10 ks" all leave
    // `whole` false and are refused before the order gets any further.
    order.quantity = QString::fromStdString(quantity).toLongLong(&whole);
    if (!whole) {
        refuse("Kusu " + quantity + " neni cele cislo");
        return;
    }
    // Covers a record with no article left to choose as well as a list that has not arrived yet.
    if (order.article.empty()) {
        refuse("Zakazku nelze ulozit: zadny platny artikl");
        return;
    }
    if (Result<void> checked = CheckOrder(order); !checked) {
        refuse("Zakazku nelze ulozit: " + checked.error());
        return;
    }
    OffTheWindow<Result<void>>(
        [path = recordPath_, order] { return WriteOrderToRecord(path, order); },
        [this, number = order.number, asked = QPointer<QDialog>(dialog)](Result<void> saved) {
            if (!saved) {
                if (asked)  // still open: the operator corrects it there
                    RefuseInDialog(*asked, "Zakazku nelze ulozit: " + saved.error(),
                                   QStringLiteral("OrderError"));
                else
                    Say("Zakazku nelze ulozit: " + saved.error());
                return;
            }
            if (asked)
                asked->accept();
            Say("Zakazka " + number + " ulozena", false);
            // Set before Reload, so that Show passes it on and Filled selects the new row. The
            // scan field is not involved, so the entry form does not open again.
            wanted_ = number;  // selected once the table holds it
            Reload();
        });
}

// Asks first and writes after. The order is marked as cancelled, not deleted: it stays in the
// table with its new state, and NextOrder passes over it.
void OrdersWindow::CancelSelected() {
    const std::string number = SelectedOrder();
    if (number.empty()) {
        Say("Vyberte zakazku");
        return;
    }
    // The run's own order stays: its pieces are still being counted to it.
    if (CurrentOrder && CurrentOrder() == number) {
        Say("Zakazku " + number + " nelze zrusit: je nactena pro beh");
        return;
    }
    // Asked by a box that blocks only this window, opened from the click (never inside the tick);
    // "Ne" is the default, so an Enter meant for the scan field cancels nothing.
    auto* box = new QMessageBox(QMessageBox::Question, QStringLiteral("Zrusit zakazku"),
                                QString::fromStdString("Zrusit zakazku " + number + "?"),
                                QMessageBox::NoButton, this);
    box->setObjectName(QStringLiteral("CancelOrderBox"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* yes = box->addButton(QStringLiteral("Ano"), QMessageBox::YesRole);
    QPushButton* no = box->addButton(QStringLiteral("Ne"), QMessageBox::NoRole);
    box->setDefaultButton(no);
    // Closing the box with Escape counts as "Ne" too, so the order is cancelled only by a press of
    // "Ano".
    box->setEscapeButton(no);
    // The follow timer keeps running behind the box and may change rows and selection. The
    // captured number makes sure that the order cancelled is the one named in the question.
    connect(box, &QMessageBox::finished, this, [this, box, yes, number] {
        if (box->clickedButton() != yes)
            return;
        OffTheWindow<Result<void>>(
            [path = recordPath_, number] { return CancelOrderInRecord(path, number); },
            [this, number](Result<void> cancelled) {
                if (!cancelled)
                    Say("Zakazku nelze zrusit: " + cancelled.error());
                else
                    Say("Zakazka " + number + " zrusena", false);
                Reload();
            });
    });
    // open returns at once and the answer comes through `finished`. The box deletes itself when
    // closed, so nothing here keeps a pointer to it.
    box->open();
}

}  // namespace tarkelo
