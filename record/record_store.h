#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"
#include "record/orders.h"
#include "record/production_record.h"
#include "record/record_database.h"

namespace tarkelo {

// What a piece is besides its number and time: `unsure` when a command was named "mozna nedosel"
// during it; `order` the order it was made for, none for a job loaded by hand.
struct PieceMarks {
    bool unsure = false;
    std::string order;
};

// Writes the production record, one statement set per call, each in a transaction of its own: a
// kill between two calls leaves every call before it in the file, and so does a power cut but for
// the pieces since the last synced commit (AddPiece). Synchronous: the window's
// recorder calls it from a thread of its own (RunRecorder), tests and the benchmarks directly.
class RecordStore {
  public:
    // Opens the record to write, creating or bringing it up to date. False with Error() set.
    bool Open(const std::string& path);
    const std::string& Error() const { return error_; }
    // What kind of failure the last step that failed met.
    StoreTrouble Trouble() const { return trouble_; }
    QSqlDatabase& Db() { return database_.Db(); }

    // A new run: its runs row and parameters. Its id, or nothing with Error() set.
    std::optional<std::int64_t> BeginRun(const RunRow& row);
    // A completed piece: its row and the run's count of pieces made, and, for a run made for an
    // order, one good piece of that order in the same transaction. Committed without a sync of
    // its own (the run journal holds the piece on disk; see record_store.cpp): a kill keeps it, a
    // power cut may lose the pieces since the last commit that synced.
    bool AddPiece(std::int64_t run, std::int64_t number, std::int64_t madeMs,
                  const PieceMarks& marks = {});
    // `run` continues an interrupted run: it is linked to the row written just before it when that
    // is a run of the same job (fingerprint) that did not finish, and takes that row's job name.
    // The earlier run's id, nothing when there is none to link to, or the failure.
    Result<std::optional<std::int64_t>> LinkContinuation(std::int64_t run);
    // The run's end, ending and counters as `row` has them (row.id names the run).
    bool UpdateRun(const RunRow& row);
    // Runs still "bezi" from an earlier process become "preruseno", ended at their last piece (or
    // their start): found at start-up, before a new run begins. How many, or -1 on an error.
    int MarkInterrupted();
    // The order a run is made for: "bezi" at its start (SetOrderState), and at its end done or
    // interrupted as StateAfterRun says (`finished`: the run ended "Hotovo").
    bool SetOrderState(const std::string& order, OrderState state);
    bool EndOrderRun(const std::string& order, bool finished);

  private:
    // AddPiece's statements, prepared on the open connection.
    struct PieceStatements {
        QSqlQuery relaxed;
        QSqlQuery full;
        QSqlQuery insert;
        QSqlQuery count;
    };
    PieceStatements* PieceStatementsPrepared();
    bool AddPieceRow(PieceStatements& statements, std::int64_t run, std::int64_t number,
                     std::int64_t madeMs, const PieceMarks& marks);
    bool Fail(const char* what, const QSqlError& error);
    bool FailWith(const char* what, const std::string& why);
    RecordDatabase database_;
    std::string error_;
    StoreTrouble trouble_ = StoreTrouble::None;
    // After database_: the statements go before their connection does.
    std::optional<PieceStatements> pieceStatements_;
};

// The runs that started in [sinceMs, untilMs), newest first, with their parameters and the order
// and article each was made for.
std::vector<RunRow> ReadRuns(QSqlDatabase& db, std::optional<std::int64_t> sinceMs = std::nullopt,
                             std::optional<std::int64_t> untilMs = std::nullopt);
// The run written last (its id, start, job fingerprint, pieces made and ending only): one row
// read by its key, cheap at start-up. Nothing for an empty record.
std::optional<RunRow> LatestRun(QSqlDatabase& db);
// The times of a run's pieces, in their order.
std::vector<std::int64_t> ReadPieceTimes(QSqlDatabase& db, std::int64_t run);

}  // namespace tarkelo
