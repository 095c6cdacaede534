#pragma once

#include <QSqlDatabase>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace tarkelo {

// Where an order stands. Done and cancelled are final: an order leaves them no more.
enum class OrderState { Waiting, Running, Interrupted, Done, Cancelled };
// The state as the record keeps it and the listing shows it: "ceka", "bezi", "prerusena",
// "hotova", "zrusena".
std::string_view OrderStateText(OrderState state);
std::optional<OrderState> OrderStateFromText(std::string_view text);

// One order: so many pieces of an article. `good` counts the pieces made for it less the scrap
// booked, so what is still to make goes up again with each booking of scrap.
struct Order {
    std::string number;
    std::string article;
    std::int64_t quantity = 0;
    std::string due;   // YYYY-MM-DD, empty for none
    std::string note;  // empty for none
    OrderState state = OrderState::Waiting;
    std::int64_t good = 0;
    std::int64_t scrap = 0;  // the pieces of every booking of scrap
    std::int64_t StillToMake() const { return good < quantity ? quantity - good : 0; }
    bool operator==(const Order&) const = default;
};

// Why the order cannot be kept (a number missing or too long, a quantity outside
// 1..kMaxOrderQuantity, a due date that is no YYYY-MM-DD day, a note too long).
Result<void> CheckOrder(const Order& order);
// Why a new order may not name the article: there is none of that number, or it is retired.
Result<void> CheckOrderableArticle(QSqlDatabase& db, const std::string& article);

// Adds a waiting order inside the caller's transaction (its state and counts are not taken from
// `order`); a number already present is refused by name.
Result<void> InsertOrder(QSqlDatabase& db, const Order& order);
// The same in a transaction of its own.
Result<void> AddOrder(QSqlDatabase& db, const Order& order);

// Every order, by due date (those without one last), then in the order they were entered.
Result<std::vector<Order>> ReadOrders(QSqlDatabase& db);
// The order of that number; a failure naming it when there is none.
Result<Order> FindOrder(QSqlDatabase& db, const std::string& number);

// Moves the order to `state`; one that is done or cancelled is refused.
Result<void> SetOrderState(QSqlDatabase& db, const std::string& number, OrderState state);

// One good piece for the order, inside the caller's transaction: the run's recorder counts it in
// the same transaction as the piece itself, so a crash keeps both or neither.
Result<void> CountGoodPiece(QSqlDatabase& db, const std::string& number);

// `pieces` of the order's good ones found bad, at `bookedMs` for `reason`: booked (its own
// transaction) and taken off the good ones. More pieces than are good is refused.
Result<void> BookScrap(QSqlDatabase& db, const std::string& number, std::int64_t pieces,
                       std::int64_t bookedMs, const std::string& reason);

struct ScrapBooking {
    std::int64_t pieces = 0;
    std::int64_t bookedMs = 0;
    std::string reason;
    bool operator==(const ScrapBooking&) const = default;
};
// The order's bookings of scrap, oldest first.
Result<std::vector<ScrapBooking>> ReadScrapBookings(QSqlDatabase& db, const std::string& number);

// Where an order stands once a run made for it ends: done when the run ended "Hotovo"
// (`finished`) with the quantity reached, else interrupted with its progress (a STOP, a close, a
// run too short for what is left).
OrderState StateAfterRun(const Order& order, bool finished);

}  // namespace tarkelo
