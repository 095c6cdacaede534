/*
 * Keeps the orders and their scrap bookings in the record's tables. An order enters through
 * InsertOrder, which checks it before writing, and is read back through SelectOrders, which serves
 * both the full list and the lookup by number. The good count is stored in the order's row, while
 * the scrap total is summed from the bookings at each read. InsertOrder and CountGoodPiece open no
 * transaction, so a caller can join them with other writes; AddOrder, SetOrderState and BookScrap
 * open their own and must not be relied on for that.
 */
#include "record/orders.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <array>

#include "record/articles.h"
#include "record/production_days.h"

namespace tarkelo {

namespace {

// Indexed by the value of OrderState, so both lists must keep the same order. The texts are also
// what the record stores, and InsertOrder writes 'ceka' literally, so changing one would leave
// existing rows unreadable to OrderStateFromText.
constexpr std::array<std::string_view, 5> kStateTexts{"ceka", "bezi", "prerusena", "hotova",
                                                      "zrusena"};

// The order's row id, or why there is none.
Result<qlonglong> OrderId(QSqlDatabase& db, const std::string& number) {
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT id FROM orders WHERE number = ?"));
    query.addBindValue(RecordBytes(number));
    if (!query.exec())
        return QueryFailure(query);
    if (!query.next())
        return Failure{"zakazka " + number + " neexistuje"};
    return query.value(0).toLongLong();
}

}  // namespace

std::string_view OrderStateText(OrderState state) {
    return kStateTexts[static_cast<std::size_t>(state)];
}

std::optional<OrderState> OrderStateFromText(std::string_view text) {
    for (std::size_t i = 0; i < kStateTexts.size(); ++i) {
        if (kStateTexts[i] == text)
            return static_cast<OrderState>(i);
    }
    return std::nullopt;
}

// Looks at the order's own fields and needs no database; the article is left to
// CheckOrderableArticle. A quantity of 0 is refused, 1 is the least, and the due date counts as
// valid when LocalDayStartOf can read it.
Result<void> CheckOrder(const Order& order) {
    if (order.number.empty())
        return Failure{std::string("cislo zakazky chybi")};
    if (order.number.size() > kMaxNumberLength)
        return Failure{"cislo zakazky je delsi nez " + std::to_string(kMaxNumberLength) + " znaku"};
    if (order.quantity < 1 || order.quantity > kMaxOrderQuantity)
        return Failure{"kusu mimo 1 az " + std::to_string(kMaxOrderQuantity)};
    if (!order.due.empty() && !LocalDayStartOf(order.due))
        return Failure{"termin " + order.due + " neni datum RRRR-MM-DD"};
    if (order.note.size() > kMaxNoteLength)
        return Failure{"poznamka je delsi nez " + std::to_string(kMaxNoteLength) + " znaku"};
    return {};
}

Result<void> CheckOrderableArticle(QSqlDatabase& db, const std::string& article) {
    Result<Article> found = FindArticle(db, article);
    if (!found)
        return Failure{found.error()};
    if (found->retired)
        return Failure{"artikl " + article + " je vyrazeny"};
    return {};
}

Result<void> InsertOrder(QSqlDatabase& db, const Order& order) {
    if (Result<void> checked = CheckOrder(order); !checked)
        return checked;
    if (Result<void> orderable = CheckOrderableArticle(db, order.article); !orderable)
        return orderable;
    // Success means that the number is taken, so here a found row is the error.
    if (OrderId(db, order.number))
        return Failure{"zakazka " + order.number + " uz existuje"};
    QSqlQuery query(db);
    query.prepare(
        QStringLiteral("INSERT INTO orders (number, article, quantity, due, note, state, good)"
                       " VALUES (?, ?, ?, ?, ?, 'ceka', 0)"));
    query.addBindValue(RecordBytes(order.number));
    query.addBindValue(RecordBytes(order.article));
    query.addBindValue(static_cast<qlonglong>(order.quantity));
    // No due date is stored as NULL, not as an empty text, because SelectOrders sorts such orders
    // last by testing for NULL; an empty text would sort before every date.
    query.addBindValue(order.due.empty() ? QVariant(QMetaType(QMetaType::QString))
                                         : QVariant(RecordBytes(order.due)));
    query.addBindValue(RecordBytes(order.note));
    if (!query.exec())
        return QueryFailure(query);
    return {};
}

Result<void> AddOrder(QSqlDatabase& db, const Order& order) {
    return InTransaction(db, [&] { return InsertOrder(db, order); });
}

namespace {

Result<std::vector<Order>> SelectOrders(QSqlDatabase& db, const QString& where,
                                        const QVariantList& values) {
    QSqlQuery query(db);
    // The subquery sums the scrap per order, and COALESCE turns the NULL that SUM gives for no
    // bookings into 0. "o.due IS NULL" is 0 for dated orders and 1 for the rest, which puts the
    // dated ones first; YYYY-MM-DD texts sort by calendar, and the id settles equal dates.
    query.prepare(QStringLiteral("SELECT o.number, o.article, o.quantity, o.due, o.note, o.state,"
                                 " o.good, (SELECT COALESCE(SUM(s.pieces), 0) FROM scrap_bookings s"
                                 " WHERE s.order_id = o.id) FROM orders o ") +
                  where + QStringLiteral(" ORDER BY o.due IS NULL, o.due, o.id"));
    // Values are bound by position, so they must come in the order of the placeholders in `where`,
    // which goes into the statement as it is.
    for (const QVariant& value : values) query.addBindValue(value);
    if (!query.exec())
        return QueryFailure(query);
    std::vector<Order> orders;
    while (query.next()) {
        Order order;
        order.number = query.value(0).toString().toStdString();
        order.article = query.value(1).toString().toStdString();
        order.quantity = query.value(2).toLongLong();
        order.due = query.value(3).toString().toStdString();
        order.note = query.value(4).toString().toStdString();
        const std::string state = query.value(5).toString().toStdString();
        const std::optional<OrderState> known = OrderStateFromText(state);
        // One row with an unknown state fails the whole read instead of being skipped.
        if (!known)
            return Failure{"zakazka " + order.number + ": neznamy stav " + state};
        order.state = *known;
        order.good = query.value(6).toLongLong();
        order.scrap = query.value(7).toLongLong();
        orders.push_back(std::move(order));
    }
    return orders;
}

}  // namespace

Result<std::vector<Order>> ReadOrders(QSqlDatabase& db) {
    return SelectOrders(db, QString(), {});
}

Result<Order> FindOrder(QSqlDatabase& db, const std::string& number) {
    Result<std::vector<Order>> found =
        SelectOrders(db, QStringLiteral("WHERE o.number = ?"), {RecordBytes(number)});
    if (!found)
        return Failure{found.error()};
    if (found->empty())
        return Failure{"zakazka " + number + " neexistuje"};
    return std::move(found->front());
}

// The current state is read in the same transaction that updates it. Only leaving Done or
// Cancelled is refused; any other change passes, even one to the state the order already has.
Result<void> SetOrderState(QSqlDatabase& db, const std::string& number, OrderState state) {
    return InTransaction(db, [&]() -> Result<void> {
        Result<Order> order = FindOrder(db, number);
        if (!order)
            return Failure{order.error()};
        if (order->state == OrderState::Done || order->state == OrderState::Cancelled) {
            return Failure{"zakazka " + number + " je " +
                           std::string(OrderStateText(order->state)) + ", stav se uz nemeni"};
        }
        QSqlQuery query(db);
        query.prepare(QStringLiteral("UPDATE orders SET state = ? WHERE number = ?"));
        query.addBindValue(QString::fromLatin1(OrderStateText(state)));
        query.addBindValue(RecordBytes(number));
        if (!query.exec())
            return QueryFailure(query);
        return {};
    });
}

// The database does the addition, so no count is read beforehand. Neither state nor quantity is
// checked: pieces beyond the quantity still count, and StillToMake then stays at 0.
Result<void> CountGoodPiece(QSqlDatabase& db, const std::string& number) {
    QSqlQuery query(db);
    query.prepare(QStringLiteral("UPDATE orders SET good = good + 1 WHERE number = ?"));
    query.addBindValue(RecordBytes(number));
    if (!query.exec())
        return QueryFailure(query);
    // An UPDATE that matches no row is no error in SQL, so the row count is what tells an unknown
    // number.
    if (query.numRowsAffected() != 1)
        return Failure{"zakazka " + number + " neexistuje"};
    return {};
}

Result<void> BookScrap(QSqlDatabase& db, const std::string& number, std::int64_t pieces,
                       std::int64_t bookedMs, const std::string& reason) {
    // A negative count would raise `good` in the subtraction below.
    if (pieces < 1)
        return Failure{std::string("zmetku musi byt aspon 1")};
    if (reason.size() > kMaxNoteLength)
        return Failure{"duvod je delsi nez " + std::to_string(kMaxNoteLength) + " znaku"};
    // The deduction and the booking belong together: one without the other would make the good
    // count disagree with the scrap total that SelectOrders sums.
    return InTransaction(db, [&]() -> Result<void> {
        Result<qlonglong> id = OrderId(db, number);
        if (!id)
            return Failure{id.error()};
        QSqlQuery query(db);
        // The condition on `good` tests and subtracts in one statement, so the count cannot go
        // below zero. With 5 good pieces, booking 3 leaves 2, while booking 6 matches no row and
        // is refused below.
        query.prepare(
            QStringLiteral("UPDATE orders SET good = good - ? WHERE id = ? AND good >= ?"));
        query.addBindValue(static_cast<qlonglong>(pieces));
        query.addBindValue(*id);
        query.addBindValue(static_cast<qlonglong>(pieces));
        if (!query.exec())
            return QueryFailure(query);
        if (query.numRowsAffected() != 1)
            return Failure{"zakazka " + number + " nema " + std::to_string(pieces) +
                           " dobrych kusu"};
        query.prepare(
            QStringLiteral("INSERT INTO scrap_bookings (order_id, pieces, booked_ms,"
                           " reason) VALUES (?, ?, ?, ?)"));
        query.addBindValue(*id);
        query.addBindValue(static_cast<qlonglong>(pieces));
        query.addBindValue(static_cast<qlonglong>(bookedMs));
        query.addBindValue(RecordBytes(reason));
        if (!query.exec())
            return QueryFailure(query);
        return {};
    });
}

// An unknown order is a failure, an order without scrap an empty list. The rows come in the order
// they were entered, which `bookedMs` does not influence.
Result<std::vector<ScrapBooking>> ReadScrapBookings(QSqlDatabase& db, const std::string& number) {
    Result<qlonglong> id = OrderId(db, number);
    if (!id)
        return Failure{id.error()};
    QSqlQuery query(db);
    query.prepare(
        QStringLiteral("SELECT pieces, booked_ms, reason FROM scrap_bookings"
                       " WHERE order_id = ? ORDER BY id"));
    query.addBindValue(*id);
    if (!query.exec())
        return QueryFailure(query);
    std::vector<ScrapBooking> bookings;
    while (query.next()) {
        bookings.push_back({query.value(0).toLongLong(), query.value(1).toLongLong(),
                            query.value(2).toString().toStdString()});
    }
    return bookings;
}

// Both conditions are needed: 9 good of 10 gives Interrupted even when the run finished, and so
// does 10 of 10 when it did not. The counts are taken from `order` as passed, so it must be read
// after the last piece was counted.
OrderState StateAfterRun(const Order& order, bool finished) {
    return finished && order.StillToMake() == 0 ? OrderState::Done : OrderState::Interrupted;
}

}  // namespace tarkelo
