#include "orders/orders_window.h"

#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "core/ordered_worker.h"
#include "record/record_database.h"

namespace tarkelo {

namespace {

enum Column { kNumber, kArticle, kQuantity, kGood, kScrap, kLeft, kState, kDue, kProgress };

std::int64_t WallClockMs() {
    return QDateTime::currentMSecsSinceEpoch();
}

QTableWidgetItem* Cell(const std::string& text, bool number) {
    auto* item = new QTableWidgetItem(QString::fromStdString(text));
    if (number)
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

// The order to go on with after `finished`: the first after it in the list that is still to be
// made, else the first such before it; none when there is none.
std::string NextOrder(const std::vector<Order>& orders, const std::string& finished) {
    const auto open = [&](const Order& order) {
        return order.number != finished && order.state != OrderState::Done &&
               order.state != OrderState::Cancelled;
    };
    const auto at = std::find_if(orders.begin(), orders.end(),
                                 [&](const Order& order) { return order.number == finished; });
    const auto after = std::find_if(at == orders.end() ? orders.begin() : at, orders.end(), open);
    if (after != orders.end())
        return after->number;
    const auto first = std::find_if(orders.begin(), orders.end(), open);
    return first != orders.end() ? first->number : std::string();
}

}  // namespace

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

Result<OrderToLoad> ReadOrderToLoad(const std::string& recordPath, const std::string& number) {
    RecordDatabase record;
    if (!record.Open(recordPath, RecordDatabase::Mode::Read))
        return Failure{"Nelze otevrit zaznam vyroby: " + record.Error()};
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
    RecordDatabase record;
    if (!record.Open(recordPath, RecordDatabase::Mode::Write))
        return Failure{"Nelze otevrit zaznam vyroby: " + record.Error()};
    return BookScrap(record.Db(), number, pieces, bookedMs, reason);
}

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
    // Enter in the scan field selects; it never presses a button of the window.
    for (QPushButton* button : {load_, scrapPiece_, bookScrap_}) button->setAutoDefault(false);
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
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table_->horizontalHeader()->setStretchLastSection(true);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Zakazka:"), this));
    top->addWidget(scan_, 1);
    top->addWidget(load_);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(scrapPiece_);
    bottom->addWidget(bookScrap_);
    bottom->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(message_);
    layout->addWidget(table_, 1);
    layout->addLayout(bottom);
    layout->setSizeConstraint(QLayout::SetNoConstraint);

    follow_ = new QTimer(this);
    follow_->setObjectName(QStringLiteral("FollowTimer"));
    follow_->setInterval(kFollowMs);
    connect(follow_, &QTimer::timeout, this, [this] { Follow(); });
    connect(scan_, &QLineEdit::returnPressed, this, [this] {
        const std::string number = scan_->text().trimmed().toStdString();
        scan_->clear();
        if (!number.empty())
            SelectOrder(number);
    });
    connect(load_, &QPushButton::clicked, this, [this] { LoadSelected(); });
    connect(scrapPiece_, &QPushButton::clicked, this, [this] {
        const std::string current = CurrentOrder ? CurrentOrder() : std::string();
        if (current.empty()) {
            Say("Zadna zakazka neni nactena");
            return;
        }
        Book(current, 1, reasons_.empty() ? std::string() : reasons_.front());
    });
    connect(bookScrap_, &QPushButton::clicked, this, [this] { AskScrap(); });
    // The scanner types into the scan field: it has the focus whenever the window opens.
    setFocusProxy(scan_);
    Reload();
}

OrdersWindow::~OrdersWindow() {
    follow_->stop();
    worker_.reset();  // work under way ends before the members it answers to go
}

template <class T>
void OrdersWindow::OffTheWindow(std::function<T()> work, std::function<void(T)> done) {
    ++pending_;
    worker_->Post([this, work = std::move(work), done = std::move(done)] {
        T result = work();
        QMetaObject::invokeMethod(
            this,
            [this, done, result = std::move(result)]() mutable {
                --pending_;
                done(std::move(result));
            },
            Qt::QueuedConnection);
    });
}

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

void OrdersWindow::Reload() {
    reading_ = false;  // a reading asked for now is not merged into one already on its way
    Follow();
}

void OrdersWindow::Follow() {
    if (std::exchange(reading_, true))
        return;
    OffTheWindow<OrdersRead>([path = recordPath_] { return ReadOrdersOfRecord(path); },
                             [this](OrdersRead read) {
                                 reading_ = false;
                                 if (!(read == shown_) || !wanted_.empty() || !after_.empty())
                                     Show(std::move(read));
                             });
}

void OrdersWindow::Show(OrdersRead read) {
    const bool failedBefore = !shown_.error.empty();
    shown_ = std::move(read);
    std::string selected = wanted_.empty() ? SelectedOrder() : wanted_;
    if (!after_.empty()) {
        selected = NextOrder(shown_.orders, std::exchange(after_, {}));
        wanted_.clear();
    }
    if (!shown_.error.empty())
        Say(shown_.error);
    else if (failedBefore)
        Say({});  // read again after all
    table_->setUpdatesEnabled(false);
    table_->clearContents();
    table_->setRowCount(int(shown_.orders.size()));
    int selectedRow = -1;
    for (int row = 0; row < int(shown_.orders.size()); ++row) {
        const Order& order = shown_.orders[std::size_t(row)];
        table_->setItem(row, kNumber, Cell(order.number, false));
        table_->setItem(row, kArticle, Cell(order.article, false));
        table_->setItem(row, kQuantity, Cell(std::to_string(order.quantity), true));
        table_->setItem(row, kGood, Cell(std::to_string(order.good), true));
        table_->setItem(row, kScrap, Cell(std::to_string(order.scrap), true));
        table_->setItem(row, kLeft, Cell(std::to_string(order.StillToMake()), true));
        table_->setItem(row, kState, Cell(std::string(OrderStateText(order.state)), false));
        table_->setItem(row, kDue, Cell(order.due.empty() ? "-" : order.due, false));
        auto* progress = new QProgressBar;
        progress->setObjectName(QStringLiteral("Progress"));
        progress->setRange(0, int(order.quantity));
        progress->setValue(int(std::min(order.good, order.quantity)));
        progress->setFormat(QStringLiteral("%v/%m"));
        table_->setCellWidget(row, kProgress, progress);
        if (order.number == selected)
            selectedRow = row;
    }
    table_->setUpdatesEnabled(true);
    if (selectedRow >= 0)
        table_->selectRow(selectedRow);
    else
        table_->clearSelection();
    if (!wanted_.empty()) {
        if (selectedRow < 0)
            Say("Zakazka " + wanted_ + " neni v zaznamu vyroby");
        else
            Say({});
        wanted_.clear();
    }
}

void OrdersWindow::SelectNextOrder(const std::string& finished) {
    after_ = finished;
    Reload();
}

bool OrdersWindow::SelectOrder(const std::string& number) {
    for (int row = 0; row < int(shown_.orders.size()); ++row) {
        if (shown_.orders[std::size_t(row)].number == number) {
            table_->selectRow(row);
            Say({});
            return true;
        }
    }
    // Entered since the last reading, perhaps: read again and select it then.
    wanted_ = number;
    Reload();
    return false;
}

std::string OrdersWindow::SelectedOrder() const {
    const QList<QTableWidgetItem*> chosen = table_->selectedItems();
    if (chosen.isEmpty())
        return {};
    const QTableWidgetItem* number = table_->item(chosen.front()->row(), kNumber);
    return number != nullptr ? number->text().toStdString() : std::string();
}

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
    connect(dialog, &QDialog::accepted, this, [this, number] {
        Book(number, scrapPieces_->value(), scrapReason_->currentText().toStdString());
    });
    connect(dialog, &QObject::destroyed, this, [this] {
        scrapDialog_ = nullptr;
        scrapPieces_ = nullptr;
        scrapReason_ = nullptr;
    });
    scrapDialog_ = dialog;
    dialog->show();
}

void OrdersWindow::Book(const std::string& number, std::int64_t pieces, const std::string& reason) {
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
            Reload();
        });
}

}  // namespace tarkelo
