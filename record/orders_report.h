#pragma once

#include <string>
#include <vector>

#include "job/number_format.h"
#include "record/orders.h"

namespace tarkelo {

// The orders as `tarkelo --orders` lists them: number, article, quantity, good pieces, scrap,
// still to make, state and due date, in the order given.
const std::vector<std::string>& OrderColumnNames();
std::vector<std::string> OrderCells(const Order& order);
// A table for the terminal, or "Zadne zakazky." for none.
std::string OrdersText(const std::vector<Order>& orders);
// CSV in the locale's spreadsheet conventions, as the report's.
std::string OrdersCsv(const std::vector<Order>& orders, NumberFormat format);

}  // namespace tarkelo
