#pragma once

#include <string>

#include "job/number_format.h"

namespace tarkelo {

// The command line's work on the article library and the orders, beside a running window: the
// imports write the record as its recorder does (WAL, the same wait for a lock), the export and
// the listing only read it.
struct OrderCommand {
    enum class Kind { ImportArticles, ImportOrders, ExportArticles, ListOrders };
    Kind kind = Kind::ListOrders;
    std::string recordPath;
    std::string file;  // the CSV file to import or export
    bool csv = false;  // ListOrders: CSV instead of a table
    NumberFormat numberFormat;
};

// Runs the command: what it prints in `out`, the reason it was refused in `error` and 1, or 0
// when done. Needs a QCoreApplication (the SQL driver).
int RunOrderCommand(const OrderCommand& command, std::string& out, std::string& error);

}  // namespace tarkelo
