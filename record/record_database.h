#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <string>

namespace tarkelo {

// The production record's schema, version by version. The file's `PRAGMA user_version` says which
// it holds; opening a file of an older version brings it up to kRecordSchemaVersion step by step,
// in one transaction. A file written by a newer program is opened to read only.
// Version 2 adds runs.continues, the run a continued one goes on with; a version-1 file reads as
// it is (no run continues another) until a writer opens it.
// Version 3 adds pieces.unsure, a piece during which a command "mozna nedosel" was named; an older
// file reads with none.
// Version 4 adds the articles, the orders and their scrap bookings, and the order and article a
// run was made for.
inline constexpr int kRecordSchemaVersion = 4;

// What kind of failure a record's step met, for what to do next: a lock another process holds
// passes (retried), a full disk passes when space is made (the writes wait), a damaged file is set
// aside, anything else is said and the step dropped.
enum class StoreTrouble { None, Busy, Full, Damaged, Other };
StoreTrouble TroubleOf(const QSqlError& error);

// An open record: a Qt SQL connection of its own (a connection belongs to the thread that opened
// it), closed and removed when this goes.
class RecordDatabase {
  public:
    enum class Mode { Write, Read };
    RecordDatabase() = default;
    RecordDatabase(const RecordDatabase&) = delete;
    RecordDatabase& operator=(const RecordDatabase&) = delete;
    ~RecordDatabase();

    // Opens (and for Write creates, in WAL mode, or migrates) the record at `path`. False with
    // Error() set when it cannot: a read-only folder, a damaged file, a newer schema for Write, a
    // missing file for Read, or the record or one of its side files (-wal, -shm, -journal) a
    // link or another user's file in a public folder (core/file_trust.h), refused before the
    // database is opened.
    bool Open(const std::string& path, Mode mode);
    bool IsOpen() const { return db_.isOpen(); }
    QSqlDatabase& Db() { return db_; }
    const std::string& Error() const { return error_; }
    // Why Open failed; None after one that worked.
    StoreTrouble Trouble() const { return trouble_; }

  private:
    bool Fail(const std::string& path, const QSqlError& error);
    // A record to write must be whole: SQLite's quick check of every page's structure.
    bool CheckWhole(const std::string& path);
    QSqlDatabase db_;
    QString name_;
    std::string error_;
    StoreTrouble trouble_ = StoreTrouble::None;
};

}  // namespace tarkelo
