#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/result.h"
#include "record/articles.h"
#include "record/orders.h"

class QCheckBox;
class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;
class QTimer;

namespace tarkelo {

class OrderedWorker;

// What one reading of the record gives the orders window.
struct OrdersRead {
    std::vector<Order> orders;  // by due date (none last), then as entered
    std::string error;          // for the operator, empty when the record was read
    bool operator==(const OrdersRead&) const = default;
};
OrdersRead ReadOrdersOfRecord(const std::string& recordPath);

// An order with its article, as "Nacist zakazku" hands it to the form.
struct OrderToLoad {
    Order order;
    Article article;
};
// The order of that number and its article from the record at `recordPath`, opened to read.
Result<OrderToLoad> ReadOrderToLoad(const std::string& recordPath, const std::string& number);

// `pieces` of the order `number` booked as scrap for `reason` at `bookedMs`, in the record at
// `recordPath` opened to write (beside the run's recorder, which holds its own connection).
Result<void> BookScrapInRecord(const std::string& recordPath, const std::string& number,
                               std::int64_t pieces, std::int64_t bookedMs,
                               const std::string& reason);

// What the record's article library writes and reads for the window, each in a connection of
// its own to the record at `recordPath` (beside the run's recorder, which holds its own).
// `adding`: a new article, a number already present refused by name; else the article of that
// number is replaced but whether it is retired.
Result<void> WriteArticleToRecord(const std::string& recordPath, const Article& article,
                                  bool adding);
Result<void> RetireArticleInRecord(const std::string& recordPath, const std::string& number);
// A new waiting order entered by hand (refused as AddOrder refuses it) and an order cancelled.
Result<void> WriteOrderToRecord(const std::string& recordPath, const Order& order);
Result<void> CancelOrderInRecord(const std::string& recordPath, const std::string& number);
// Every article, the retired ones too (they stay for their runs' history).
Result<std::vector<Article>> ReadArticlesOfRecord(const std::string& recordPath);

// The job and the parameter fields' texts the form holds: what an article is made from.
struct JobOfTheForm {
    std::string jobText;                                          // lines ended by CR LF
    std::vector<std::pair<std::string, std::string>> parameters;  // by ArticleParameterKeys
};

// The orders window "Zakazky", a top-level window of its own beside the form: the orders by due
// date, each with its progress (good of quantity) and state; a scan field that selects an order
// by its number (a barcode scanner in keyboard mode types it and Enter); "Nacist zakazku", which
// hands the selected order to the form (OnLoad); "Zmetek", one piece of the order the form runs as
// scrap (the first piece found wrong); and "Zapsat zmetky", a number of bad pieces of the
// selected (or current) order with a reason from the list, asked in a small dialog that blocks
// nothing. The record is read and written on a worker of the window's own, never on the window's
// thread, which runs the tick: again every kFollowMs while the window is shown. "Ulozit jako
// artikl..." makes an article of the form's job and fields (CurrentJob) in a small dialog that
// blocks nothing; the "Artikly" tab lists the articles, edits one ("Upravit...", its job and
// fields taken again from the form) and retires one ("Vyradit"). "Nova zakazka..." enters an
// order by hand in a small dialog that blocks nothing (a scan of a number the record does not
// have opens it with that number); "Zrusit zakazku" cancels the selected one once asked.
class OrdersWindow : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kFollowMs = 500;

    OrdersWindow(std::string recordPath, std::vector<std::string> scrapReasons,
                 QWidget* parent = nullptr, std::function<std::int64_t()> nowMs = {});
    ~OrdersWindow() override;

    // Reads the record again (on the worker); the table follows when the answer is back.
    void Reload();
    // Selects the order of that number, as a scan does; false (and said) when there is none.
    bool SelectOrder(const std::string& number);
    // The run of the order `finished` ran to its end: the next order that is neither done nor
    // cancelled is selected once the record is read again (the one after it in the list, else
    // the first), for the operator to load; nothing starts it.
    void SelectNextOrder(const std::string& finished);
    // The number of the order selected in the table, empty for none.
    std::string SelectedOrder() const;

    // Bound by the form: the order and article read for "Nacist zakazku".
    std::function<void(const OrderToLoad& order)> OnLoad;
    // Bound by the form: the order its run is made for, empty for none ("Zmetek" and the booking
    // without a selection take it).
    std::function<std::string()> CurrentOrder;
    // Bound by the form: its job and fields, which "Ulozit jako artikl..." and "Upravit..." take.
    std::function<JobOfTheForm()> CurrentJob;
    // Said in the window's message line (red for a failure, black otherwise); empty hides it.
    void Say(const std::string& text, bool failure = true);

    // The parts, for the tests.
    QLineEdit* ScanField() const { return scan_; }
    QTableWidget* OrdersTable() const { return table_; }
    QPushButton* LoadButton() const { return load_; }
    QPushButton* ScrapPieceButton() const { return scrapPiece_; }
    QPushButton* BookScrapButton() const { return bookScrap_; }
    QLabel* Message() const { return message_; }
    // The booking's dialog while it is open, else null.
    QDialog* ScrapDialog() const { return scrapDialog_; }
    QSpinBox* ScrapPieces() const { return scrapPieces_; }
    QComboBox* ScrapReason() const { return scrapReason_; }
    QPushButton* SaveArticleButton() const { return saveArticle_; }
    QTabWidget* Tabs() const { return tabs_; }
    QPushButton* NewOrderButton() const { return newOrder_; }
    QPushButton* CancelOrderButton() const { return cancelOrder_; }
    // The new order's dialog while it is open, else null; its fields are found by their names
    // (OrderNumber, OrderArticle, OrderQuantity, OrderDue, OrderNote, OrderError,
    // OrderSaveButton).
    QDialog* OrderDialog() const { return orderDialog_; }
    QTableWidget* ArticlesTable() const { return articlesTable_; }
    QPushButton* EditArticleButton() const { return editArticle_; }
    QPushButton* RetireArticleButton() const { return retireArticle_; }
    // The article's dialog ("Ulozit jako artikl...", "Upravit...") while it is open, else null;
    // its fields are found by their names (ArticleNumber, ArticleName, ArticleIdealTime,
    // ArticleCheck, ArticleError, ArticleSaveButton).
    QDialog* ArticleDialog() const { return articleDialog_; }
    // The articles as last read for the "Artikly" tab.
    const std::vector<Article>& Articles() const { return articles_; }
    // Reads the articles again (on the worker); the tab follows when the answer is back.
    void ReloadArticles();
    // True while a reading or a write is on the worker.
    bool Busy() const { return pending_ > 0 || filling_; }

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void Follow();
    // A reading with the widths its columns need, measured on the worker with the table's font.
    struct Reading {
        OrdersRead read;
        std::vector<int> widths;
    };
    void Show(Reading reading);
    // Fills the table's rows from `row` on with shown_, a slice at a time: the next slice waits
    // for the events that came in meanwhile, the tick's among them. `generation` drops the
    // slices of a filling that a newer reading replaced.
    void FillFrom(int row, int generation);
    void Filled();
    void LoadSelected();
    // The order a booking is for: the selected one, else the form's current one.
    std::string OrderForBooking() const;
    void AskScrap();
    void Book(const std::string& number, std::int64_t pieces, const std::string& reason);
    // The article's dialog, empty for a new article, else filled from `editing`.
    void AskArticle(const Article* editing);
    void SaveArticle(bool adding);
    void ShowArticles(Result<std::vector<Article>> read);
    // The number of the article selected in the "Artikly" tab, empty for none.
    std::string SelectedArticle() const;
    void RetireSelected();
    // The new order's dialog, its number filled in with `number` (a scan's).
    void AskOrder(const std::string& number);
    void SaveOrder();
    void CancelSelected();
    // Runs `work` on the worker and `done` with its result back on the window's thread.
    template <class T>
    void OffTheWindow(std::function<T()> work, std::function<void(T)> done);

    std::string recordPath_;
    std::vector<std::string> reasons_;
    std::function<std::int64_t()> nowMs_;
    OrdersRead shown_;
    bool reading_ = false;          // a reading is on the worker
    int pending_ = 0;               // readings and writes on the worker
    std::string wanted_;            // a scanned number, selected once the table holds it
    bool scanned_ = false;          // wanted_ came from the scan field: unknown, it is entered
    std::string after_;             // an order whose run finished: the next one is selected
    std::vector<int> leastWidths_;  // the columns' headers, measured once
    int cellPadding_ = 0;           // what a cell adds to its text's width
    int fillGeneration_ = 0;
    bool filling_ = false;
    std::string fillSelect_;      // the order selected once the filling is done
    std::vector<Order> inTable_;  // what each row of the table shows

    QLineEdit* scan_;
    QTableWidget* table_;
    QPushButton* load_;
    QPushButton* scrapPiece_;
    QPushButton* bookScrap_;
    QLabel* message_;
    QDialog* scrapDialog_ = nullptr;
    QSpinBox* scrapPieces_ = nullptr;
    QComboBox* scrapReason_ = nullptr;
    QPushButton* saveArticle_;
    QTabWidget* tabs_;
    QTableWidget* articlesTable_;
    QPushButton* editArticle_;
    QPushButton* retireArticle_;
    QDialog* articleDialog_ = nullptr;
    QPushButton* newOrder_;
    QPushButton* cancelOrder_;
    QDialog* orderDialog_ = nullptr;
    std::vector<Article> articles_;
    QTimer* follow_;
    // Last: it ends, with any work under way, before the members that work answers to.
    std::unique_ptr<OrderedWorker> worker_;
};

}  // namespace tarkelo
