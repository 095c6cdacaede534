/*
 * Writes production runs, their parameters and their pieces into the SQLite record through
 * RecordStore, and reads them back through free functions that need only a connection. A run goes
 * through in order: Open, MarkInterrupted for what an earlier process left, BeginRun, whose id the
 * later calls need, AddPiece for the pieces, then UpdateRun. The writers share one connection and
 * one error state, which a failing step overwrites and a successful one leaves as it was. Steps
 * that touch several rows use a transaction and roll it back on failure, so the connection is free
 * for the next one. The readers also accept files of older schema versions and put empty values
 * where columns are missing.
 */
#include "record/record_store.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <map>

#include "core/durable_write.h"
#include "record/articles.h"
#include "record/orders.h"

namespace tarkelo {

namespace {

// An absent value becomes a NULL of integer type, so an open end or a missing plan stays distinct
// from 0. The cast is there because QVariant takes qlonglong, while std::int64_t is plain long on
// some platforms.
QVariant Optional(const std::optional<std::int64_t>& value) {
    return value ? QVariant(static_cast<qlonglong>(*value))
                 : QVariant(QMetaType(QMetaType::LongLong));
}

// A failed query gives 0, which ReadRuns treats like any version below 2: it then leaves the newer
// column out.
int SchemaVersion(QSqlDatabase& db) {
    QSqlQuery query(db);
    return query.exec(QStringLiteral("PRAGMA user_version")) && query.next()
               ? query.value(0).toInt()
               : 0;
}

QString Text(const std::string& bytes) {
    // Job names and parameter texts are the operator's bytes; they go in as they are.
    return QString::fromUtf8(bytes);
}

// None for an empty text: a run of a job loaded by hand has no order and no article.
QVariant OptionalText(const std::string& bytes) {
    // ReadRuns turns the NULL back into an empty string, so an absent order or article is the same
    // on both sides of the file.
    return bytes.empty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(Text(bytes));
}

}  // namespace

// For failures that bring only a text and no QSqlError: the kind cannot be told from it, so it is
// Other. Returns false so that a caller can return the call itself.
bool RecordStore::FailWith(const char* what, const std::string& why) {
    error_ = std::string(what) + ": " + why;
    trouble_ = StoreTrouble::Other;
    return false;
}

// `what` names the step in front of the database's own text. The kind comes from the error, so a
// caller can tell a lock or a full disk from the rest.
bool RecordStore::Fail(const char* what, const QSqlError& error) {
    error_ = std::string(what) + ": " + error.text().toStdString();
    trouble_ = TroubleOf(error);
    if (trouble_ == StoreTrouble::None)
        trouble_ = StoreTrouble::Other;  // a step that failed without saying how
    return false;
}

// Can be called again for another file. The prepared statements are dropped before the connection
// changes and are made anew by the next AddPiece.
bool RecordStore::Open(const std::string& path) {
    // Statements prepared on an earlier connection do not run on a new one.
    pieceStatements_.reset();
    if (!database_.Open(path, RecordDatabase::Mode::Write)) {
        error_ = database_.Error();
        trouble_ = database_.Trouble();
        return false;
    }
    return true;
}

// The run's row and its parameters go in together or not at all. row.id is not used: the database
// gives the id, and the caller needs it for the later calls on this run.
std::optional<std::int64_t> RecordStore::BeginRun(const RunRow& row) {
    QSqlDatabase& db = database_.Db();
    if (!db.transaction()) {
        Fail("zacatek behu", db.lastError());
        return std::nullopt;
    }
    QSqlQuery query(db);
    // The values below are bound by position, so their order must stay that of the fourteen
    // columns named here.
    query.prepare(QStringLiteral(
        "INSERT INTO runs (started_ms, ended_ms, ending, job_file, job_hash, interval_ms,"
        " pieces_planned, pieces_made, paused_ms, link_losses, lost_command_warnings, continues,"
        " order_number, article) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    query.addBindValue(static_cast<qlonglong>(row.startedMs));
    query.addBindValue(Optional(row.endedMs));
    query.addBindValue(QString::fromLatin1(EndingName(row.ending)));
    query.addBindValue(Text(row.jobFile));
    query.addBindValue(Text(row.jobHash));
    query.addBindValue(row.intervalMs);
    query.addBindValue(Optional(row.piecesPlanned));
    query.addBindValue(static_cast<qlonglong>(row.piecesMade));
    query.addBindValue(static_cast<qlonglong>(row.pausedMs));
    query.addBindValue(row.linkLosses);
    query.addBindValue(row.lostCommandWarnings);
    query.addBindValue(Optional(row.continues));
    query.addBindValue(OptionalText(row.orderNumber));
    query.addBindValue(OptionalText(row.article));
    // Fail comes before the rollback here and below, so the error kept is that of the step that
    // failed.
    if (!query.exec()) {
        Fail("zacatek behu", query.lastError());
        db.rollback();
        return std::nullopt;
    }
    // Read before the parameters are inserted: SQLite keeps the last inserted id per connection,
    // and a parameter row would replace it.
    const std::int64_t id = query.lastInsertId().toLongLong();
    QSqlQuery parameter(db);
    parameter.prepare(
        QStringLiteral("INSERT INTO run_parameters (run, key, value) VALUES (?, ?, ?)"));
    // One prepared statement serves all the parameters, as the positional values start again at
    // the first after each exec. They are inserted in the row's order, which ReadRuns gets back by
    // sorting on the rowid.
    for (const auto& [key, value] : row.parameters) {
        parameter.addBindValue(static_cast<qlonglong>(id));
        parameter.addBindValue(Text(key));
        parameter.addBindValue(Text(value));
        if (!parameter.exec()) {
            Fail("parametry behu", parameter.lastError());
            db.rollback();
            return std::nullopt;
        }
    }
    // A commit can fail and leave the transaction open, for example on a lock. Without the
    // rollback the next transaction() on this connection would fail too.
    if (!db.commit()) {
        Fail("zacatek behu", db.lastError());
        db.rollback();
        return std::nullopt;
    }
    // Reached only once the run is committed; the failing paths have returned before it.
    DurableWriteDone();
    return id;
}

// Gives the statements of the open connection, or null with the error set. The pointer is good
// until the next Open, which resets them.
RecordStore::PieceStatements* RecordStore::PieceStatementsPrepared() {
    // A run adds a piece some ten times a second; parsing the same four statements again for each
    // one was most of the recorder's time per piece. They are prepared once per connection.
    if (pieceStatements_)
        return &*pieceStatements_;
    QSqlDatabase& db = database_.Db();
    PieceStatements statements{QSqlQuery(db), QSqlQuery(db), QSqlQuery(db), QSqlQuery(db)};
    // The chain stops at the first statement that cannot be prepared. The later ones then hold no
    // error, so the loop below finds the one that failed.
    if (!statements.relaxed.prepare(QStringLiteral("PRAGMA synchronous=NORMAL")) ||
        !statements.full.prepare(QStringLiteral("PRAGMA synchronous=FULL")) ||
        !statements.insert.prepare(QStringLiteral(
            "INSERT INTO pieces (run, number, made_ms, unsure) VALUES (?, ?, ?, ?)")) ||
        !statements.count.prepare(QStringLiteral("UPDATE runs SET pieces_made = (SELECT count(*)"
                                                 " FROM pieces WHERE run = ?) WHERE id = ?"))) {
        for (QSqlQuery* query :
             {&statements.relaxed, &statements.full, &statements.insert, &statements.count}) {
            if (query->lastError().isValid()) {
                Fail("kus", query->lastError());
                return nullptr;
            }
        }
        FailWith("kus", "prikaz nelze pripravit");
        return nullptr;
    }
    // Kept only when all four are ready; after a failure the member stays empty and the next piece
    // tries again.
    pieceStatements_.emplace(std::move(statements));
    return &*pieceStatements_;
}

// Lowers the sync level, writes the piece in one transaction and raises the level again. Both
// switches stand outside the transaction because SQLite does not change this setting inside one.
bool RecordStore::AddPiece(std::int64_t run, std::int64_t number, std::int64_t madeMs,
                           const PieceMarks& marks) {
    PieceStatements* statements = PieceStatementsPrepared();
    if (statements == nullptr)
        return false;
    // The piece's commit goes to the write-ahead log without a sync of its own: the run journal
    // has the piece on disk already (written just before on the same worker), and the next commit
    // that syncs (the run's end, a press, a hold) or a checkpoint takes this one with it. One sync
    // a piece in all; a kill still leaves every commit in the file.
    if (!statements->relaxed.exec())
        return Fail("kus", statements->relaxed.lastError());
    const bool added = AddPieceRow(*statements, run, number, madeMs, marks);
    // Runs even when the piece was not added, as the later commits on this connection count on the
    // full level. Its own error is reported only if the piece went in; otherwise the piece's error
    // is kept as the first cause.
    if (!statements->full.exec() && added)
        return Fail("kus", statements->full.lastError());
    return added;
}

// Expects to be called between AddPiece's two sync switches. The piece, the run's count and the
// order's count share one transaction, and a failure in any of them takes back all three.
bool RecordStore::AddPieceRow(PieceStatements& statements, std::int64_t run, std::int64_t number,
                              std::int64_t madeMs, const PieceMarks& marks) {
    QSqlDatabase& db = database_.Db();
    if (!db.transaction())
        return Fail("kus", db.lastError());
    QSqlQuery& query = statements.insert;
    // Bound by index, counted from 0, in the order of the INSERT's columns. The statements live on
    // from piece to piece, so every value is set anew each time.
    query.bindValue(0, static_cast<qlonglong>(run));
    query.bindValue(1, static_cast<qlonglong>(number));
    query.bindValue(2, static_cast<qlonglong>(madeMs));
    query.bindValue(3, marks.unsure ? 1 : 0);
    // The count is taken from the rows and not raised by one: with three pieces stored and this
    // one added it becomes 4, whatever stood there before. The run is bound twice, for the
    // subquery and for the row to update.
    QSqlQuery& count = statements.count;
    count.bindValue(0, static_cast<qlonglong>(run));
    count.bindValue(1, static_cast<qlonglong>(run));
    if (!query.exec() || !count.exec()) {
        // If the insert failed the update did not run, so the first valid error is the right one.
        // It is copied before the rollback.
        const QSqlError error = query.lastError().isValid() ? query.lastError() : count.lastError();
        db.rollback();
        return Fail("kus", error);
    }
    if (!marks.order.empty()) {
        // The order's count in the piece's own transaction: a crash keeps both or neither.
        if (const Result<void> counted = CountGoodPiece(db, marks.order); !counted) {
            db.rollback();
            return FailWith("kus zakazky", counted.error());
        }
    }
    if (!db.commit()) {
        // Copied first, because a rollback that fails would put its own error on the connection.
        const QSqlError error = db.lastError();
        db.rollback();
        return Fail("kus", error);
    }
    return true;
}

// Leaves pieces_made alone, since AddPiece keeps it from the stored rows and a count held by the
// caller could be behind. The job, order, article and continued run stay as they were written too.
// An id with no row changes nothing and still gives true.
bool RecordStore::UpdateRun(const RunRow& row) {
    QSqlQuery query(database_.Db());
    query.prepare(QStringLiteral(
        "UPDATE runs SET ended_ms = ?, ending = ?, pieces_planned = ?, paused_ms = ?,"
        " link_losses = ?, lost_command_warnings = ? WHERE id = ?"));
    query.addBindValue(Optional(row.endedMs));
    query.addBindValue(QString::fromLatin1(EndingName(row.ending)));
    query.addBindValue(Optional(row.piecesPlanned));
    query.addBindValue(static_cast<qlonglong>(row.pausedMs));
    query.addBindValue(row.linkLosses);
    query.addBindValue(row.lostCommandWarnings);
    query.addBindValue(static_cast<qlonglong>(row.id));
    if (!query.exec())
        return Fail("konec behu", query.lastError());
    return true;
}

// Expects `run` to be in the record already, so it comes after BeginRun. Finding no run to link to
// is a success with an empty value; only a database error is a Failure.
Result<std::optional<std::int64_t>> RecordStore::LinkContinuation(std::int64_t run) {
    QSqlDatabase& db = database_.Db();
    QSqlQuery before(db);
    before.setForwardOnly(true);
    // The job and ending test is a selected column and not part of WHERE, where it would make the
    // search skip to an older row. For run 9 only run 8 is looked at: if 8 was finished, nothing
    // is linked, even when 7 was an interrupted run of the same job.
    before.prepare(
        QStringLiteral("SELECT e.id, e.job_file, e.job_hash = r.job_hash AND e.ending <> ? FROM "
                       "runs AS e, runs AS r"
                       " WHERE r.id = ? AND e.id < r.id ORDER BY e.id DESC LIMIT 1"));
    before.addBindValue(QString::fromLatin1(EndingName(RunEnding::Finished)));
    before.addBindValue(static_cast<qlonglong>(run));
    if (!before.exec()) {
        Fail("navazany beh", before.lastError());
        return Failure{error_};
    }
    // Only the row written just before: the run a continuation goes on with was the last one of
    // the window that was killed. A finished batch or another job is never taken for it.
    if (!before.next() || !before.value(2).toBool())
        return std::optional<std::int64_t>{};
    const std::int64_t earlier = before.value(0).toLongLong();
    QSqlQuery link(db);
    // The link and the job name change in one statement, so one is not stored without the other.
    // The fingerprint needs no change, as the two were just found equal.
    link.prepare(QStringLiteral("UPDATE runs SET continues = ?, job_file = ? WHERE id = ?"));
    link.addBindValue(static_cast<qlonglong>(earlier));
    link.addBindValue(before.value(1).toString());
    link.addBindValue(static_cast<qlonglong>(run));
    if (!link.exec()) {
        Fail("navazany beh", link.lastError());
        return Failure{error_};
    }
    DurableWriteDone();
    return std::optional<std::int64_t>{earlier};
}

// Must run before BeginRun: it goes by the ending alone and would close a new run as well. A run
// with pieces at 1000 and 2000 ends at 2000; without pieces max() is NULL and coalesce takes the
// start. The two endings are literals here and must stay the names EndingName writes.
int RecordStore::MarkInterrupted() {
    QSqlQuery query(database_.Db());
    const bool done = query.exec(
        QStringLiteral("UPDATE runs SET ending = 'preruseno', ended_ms = coalesce("
                       " (SELECT max(made_ms) FROM pieces WHERE pieces.run = runs.id), started_ms)"
                       " WHERE ending = 'bezi'"));
    if (!done) {
        Fail("preruseny beh", query.lastError());
        return -1;
    }
    return query.numRowsAffected();
}

// A failed query gives an empty list, the same as a range without runs.
std::vector<RunRow> ReadRuns(QSqlDatabase& db, std::optional<std::int64_t> sinceMs,
                             std::optional<std::int64_t> untilMs) {
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // A version-1 file, read as it is, has no column for a continuation: none of its runs has one.
    const QString continues =
        SchemaVersion(db) >= 2 ? QStringLiteral("continues") : QStringLiteral("NULL");
    // An older file has no orders either: its runs were made for none.
    const QString orders = HasArticleTables(db) ? QStringLiteral("order_number, article")
                                                : QStringLiteral("NULL, NULL");
    // The two places take either the column names or NULLs, so the result has fifteen columns for
    // every schema version and the indexes below hold for all.
    query.prepare(QStringLiteral(
                      "SELECT id, started_ms, ended_ms, ending, job_file, job_hash, interval_ms,"
                      " pieces_planned, pieces_made, paused_ms, link_losses, lost_command_warnings,"
                      " %1, %2 FROM runs WHERE started_ms >= ? AND started_ms < ?"
                      " ORDER BY started_ms DESC, id DESC")
                      .arg(continues, orders));
    // A missing bound becomes the smallest or largest 64-bit number, so one statement serves open
    // and closed ranges.
    query.addBindValue(static_cast<qlonglong>(sinceMs.value_or(INT64_MIN)));
    query.addBindValue(static_cast<qlonglong>(untilMs.value_or(INT64_MAX)));
    std::vector<RunRow> runs;
    // Maps a run's id to its place in `runs`. Being sorted by id, it also gives the lowest and
    // highest id for the parameters' range.
    std::map<std::int64_t, std::size_t> index;
    if (!query.exec())
        return runs;
    while (query.next()) {
        RunRow row;
        row.id = query.value(0).toLongLong();
        row.startedMs = query.value(1).toLongLong();
        // NULL is tested first, as toLongLong would turn it into 0 and a run without an end would
        // seem to have ended in 1970.
        if (!query.value(2).isNull())
            row.endedMs = query.value(2).toLongLong();
        // An ending this program does not know is read as interrupted, so the run is still listed.
        row.ending = EndingFromName(query.value(3).toString().toStdString())
                         .value_or(RunEnding::Interrupted);
        row.jobFile = query.value(4).toString().toStdString();
        row.jobHash = query.value(5).toString().toStdString();
        row.intervalMs = query.value(6).toInt();
        if (!query.value(7).isNull())
            row.piecesPlanned = query.value(7).toLongLong();
        row.piecesMade = query.value(8).toLongLong();
        row.pausedMs = query.value(9).toLongLong();
        row.linkLosses = query.value(10).toInt();
        row.lostCommandWarnings = query.value(11).toInt();
        if (!query.value(12).isNull())
            row.continues = query.value(12).toLongLong();
        row.orderNumber = query.value(13).toString().toStdString();
        row.article = query.value(14).toString().toStdString();
        index[row.id] = runs.size();
        runs.push_back(std::move(row));
    }
    if (runs.empty())
        return runs;
    // The parameters of the runs read, in one pass; the rowid keeps the order they were written in.
    QSqlQuery parameters(db);
    parameters.setForwardOnly(true);
    parameters.prepare(QStringLiteral(
        "SELECT run, key, value FROM run_parameters WHERE run BETWEEN ? AND ? ORDER BY rowid"));
    // For runs 12, 5 and 9 this asks for 5 to 12. Parameters of runs in between that are outside
    // the time range come too and are dropped by the lookup below.
    parameters.addBindValue(static_cast<qlonglong>(index.begin()->first));
    parameters.addBindValue(static_cast<qlonglong>(index.rbegin()->first));
    // If this query fails, the runs are still returned, without parameters.
    if (parameters.exec()) {
        while (parameters.next()) {
            const auto found = index.find(parameters.value(0).toLongLong());
            if (found != index.end())
                runs[found->second].parameters.emplace_back(
                    parameters.value(1).toString().toStdString(),
                    parameters.value(2).toString().toStdString());
        }
    }
    return runs;
}

// Latest by id, the order of writing, whereas ReadRuns sorts by start time. Fields not selected
// here keep their defaults.
std::optional<RunRow> LatestRun(QSqlDatabase& db) {
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // A file of an older version, read as it is, has no orders: its runs were made for none.
    const bool orders = HasArticleTables(db);
    if (!query.exec(QStringLiteral("SELECT id, started_ms, job_hash, pieces_made, ending") +
                    (orders ? QStringLiteral(", order_number, article") : QString()) +
                    QStringLiteral(" FROM runs ORDER BY id DESC LIMIT 1")) ||
        !query.next())
        return std::nullopt;
    RunRow row;
    row.id = query.value(0).toLongLong();
    row.startedMs = query.value(1).toLongLong();
    row.jobHash = query.value(2).toString().toStdString();
    row.piecesMade = query.value(3).toLongLong();
    row.ending =
        EndingFromName(query.value(4).toString().toStdString()).value_or(RunEnding::Interrupted);
    // Columns 5 and 6 are in the result only when the order tables exist.
    if (orders) {
        row.orderNumber = query.value(5).toString().toStdString();
        row.article = query.value(6).toString().toStdString();
    }
    return row;
}

// Sorted by piece number and not by time, so a clock set back does not reorder them. An error
// gives an empty list, like a run without pieces.
std::vector<std::int64_t> ReadPieceTimes(QSqlDatabase& db, std::int64_t run) {
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT made_ms FROM pieces WHERE run = ? ORDER BY number"));
    query.addBindValue(static_cast<qlonglong>(run));
    std::vector<std::int64_t> times;
    if (query.exec()) {
        while (query.next()) times.push_back(query.value(0).toLongLong());
    }
    return times;
}

// The name is qualified because inside the class the member hides the free function that does the
// work.
bool RecordStore::SetOrderState(const std::string& order, OrderState state) {
    if (const Result<void> set = tarkelo::SetOrderState(database_.Db(), order, state); !set)
        return FailWith("stav zakazky", set.error());
    return true;
}

// Reads the order as it is stored now, since its next state depends on it as well as on
// `finished`. An order that cannot be found is a failure, and no state is written.
bool RecordStore::EndOrderRun(const std::string& order, bool finished) {
    const Result<Order> found = FindOrder(database_.Db(), order);
    if (!found)
        return FailWith("stav zakazky", found.error());
    return SetOrderState(order, StateAfterRun(*found, finished));
}

}  // namespace tarkelo
