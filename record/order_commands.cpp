/*
 * Carries out one command on the production record and turns its outcome into text for the caller
 * to print. RunOrderCommand opens the record in the mode the command's kind needs, Run does the
 * work on the open database, and the result ends up in `out` with 0 or in `error` with 1. The
 * record object lives as long as that call, so Run does its work before the object goes away.
 */
#include "record/order_commands.h"

#include "record/articles.h"
#include "record/order_csv.h"
#include "record/orders.h"
#include "record/orders_report.h"
#include "record/record_database.h"

namespace tarkelo {

namespace {

// Decides the open mode, so a new kind that changes the record has to be named here too, or it
// would work on a record opened in Read mode.
bool Writes(OrderCommand::Kind kind) {
    return kind == OrderCommand::Kind::ImportArticles || kind == OrderCommand::Kind::ImportOrders;
}

Result<std::string> Run(const OrderCommand& command, QSqlDatabase& db) {
    // A record of an older version opened to read has no library yet: nothing in it.
    const bool tables = HasArticleTables(db);
    switch (command.kind) {
        case OrderCommand::Kind::ImportArticles: {
            Result<int> added = ImportArticles(db, command.file);
            if (!added)
                return Failure{added.error()};
            return "Nacteno artiklu: " + std::to_string(*added) + "\n";
        }
        case OrderCommand::Kind::ImportOrders: {
            Result<int> added = ImportOrders(db, command.file);
            if (!added)
                return Failure{added.error()};
            return "Nacteno zakazek: " + std::to_string(*added) + "\n";
        }
        case OrderCommand::Kind::ExportArticles: {
            if (!tables)
                return Failure{std::string("zaznam vyroby nema zadne artikly")};
            Result<int> written = ExportArticles(db, command.file, command.numberFormat);
            if (!written)
                return Failure{written.error()};
            return "Vyvezeno artiklu: " + std::to_string(*written) + "\n";
        }
        case OrderCommand::Kind::ListOrders: {
            // Missing tables count as an empty list here, while the export above refuses them.
            Result<std::vector<Order>> orders =
                tables ? ReadOrders(db) : Result<std::vector<Order>>(std::vector<Order>{});
            if (!orders)
                return Failure{"Nelze cist zakazky: " + orders.error()};
            return command.csv ? OrdersCsv(*orders, command.numberFormat) : OrdersText(*orders);
        }
    }
    // Reached just when `kind` holds a value outside the enumerators.
    return Failure{std::string("neznamy prikaz")};
}

}  // namespace

int RunOrderCommand(const OrderCommand& command, std::string& out, std::string& error) {
    RecordDatabase record;
    if (!record.Open(command.recordPath, Writes(command.kind) ? RecordDatabase::Mode::Write
                                                              : RecordDatabase::Mode::Read)) {
        error = "Nelze otevrit zaznam vyroby: " + record.Error();
        return 1;
    }
    Result<std::string> done = Run(command, record.Db());
    if (!done) {
        error = done.error();
        return 1;
    }
    out = std::move(*done);
    return 0;
}

}  // namespace tarkelo
