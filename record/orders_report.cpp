/*
 * Lays orders out as a text table or as CSV. Both forms take their cells from OrderCells and their
 * headings from OrderColumnNames, so these two must agree in number and order of columns.
 */
#include "record/orders_report.h"

#include "record/production_csv.h"
#include "record/text_table.h"

namespace tarkelo {

const std::vector<std::string>& OrderColumnNames() {
    static const std::vector<std::string> names{"Zakazka", "Artikl", "Kusu", "Dobrych",
                                                "Zmetku",  "Zbyva",  "Stav", "Termin"};
    return names;
}

// The due date has to stay the last cell, because OrdersCsv clears that one when there is no date.
// An order for 10 with 7 good and 2 scrap shows 3 left, since `good` is already less the scrap.
std::vector<std::string> OrderCells(const Order& order) {
    return {order.number,
            order.article,
            std::to_string(order.quantity),
            std::to_string(order.good),
            std::to_string(order.scrap),
            std::to_string(order.StillToMake()),
            std::string(OrderStateText(order.state)),
            order.due.empty() ? "-" : order.due};
}

std::string OrdersText(const std::vector<Order>& orders) {
    if (orders.empty())
        return "Zadne zakazky.\n";
    std::vector<std::vector<std::string>> rows;
    for (const Order& order : orders) rows.push_back(OrderCells(order));
    return TextTable(OrderColumnNames(), rows, 2);
}

std::string OrdersCsv(const std::vector<Order>& orders, NumberFormat format) {
    std::vector<std::vector<std::string>> rows;
    for (const Order& order : orders) {
        std::vector<std::string> cells = OrderCells(order);
        if (order.due.empty())
            cells.back().clear();  // a spreadsheet's empty cell, not a dash
        rows.push_back(std::move(cells));
    }
    return CsvTable(OrderColumnNames(), rows, CsvFormatFor(format));
}

}  // namespace tarkelo
