#include "record/record_database.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "core/file_content.h"
#include "core/file_io.h"
#include "core/file_trust.h"

namespace tarkelo {

namespace {

// Step i brings a file of version i to version i + 1 (step 0 creates the first version).
const char* const kSteps[][8] = {
    {
        "CREATE TABLE runs ("
        " id INTEGER PRIMARY KEY,"
        " started_ms INTEGER NOT NULL,"
        " ended_ms INTEGER,"
        " ending TEXT NOT NULL DEFAULT 'bezi',"
        " job_file TEXT NOT NULL DEFAULT '',"
        " job_hash TEXT NOT NULL DEFAULT '',"
        " interval_ms INTEGER NOT NULL DEFAULT 0,"
        " pieces_planned INTEGER,"
        " pieces_made INTEGER NOT NULL DEFAULT 0,"
        " paused_ms INTEGER NOT NULL DEFAULT 0,"
        " link_losses INTEGER NOT NULL DEFAULT 0,"
        " lost_command_warnings INTEGER NOT NULL DEFAULT 0)",
        // The parameter fields' texts at "Start", keyed by their Setup.ini keys.
        "CREATE TABLE run_parameters ("
        " run INTEGER NOT NULL REFERENCES runs(id),"
        " key TEXT NOT NULL,"
        " value TEXT NOT NULL,"
        " PRIMARY KEY (run, key))",
        "CREATE TABLE pieces ("
        " run INTEGER NOT NULL REFERENCES runs(id),"
        " number INTEGER NOT NULL,"
        " made_ms INTEGER NOT NULL,"
        " PRIMARY KEY (run, number))",
        "CREATE INDEX pieces_by_time ON pieces(made_ms)",
        "CREATE INDEX runs_by_start ON runs(started_ms)",
        nullptr,
    },
    {
        // A run that goes on with one a crash interrupted names it: the two are one batch, whose
        // plan the totals count once.
        "ALTER TABLE runs ADD COLUMN continues INTEGER REFERENCES runs(id)",
        nullptr,
    },
    {
        // A piece during which a command was named "mozna nedosel" is counted made but kept
        // apart: the command may never have reached the controller.
        "ALTER TABLE pieces ADD COLUMN unsure INTEGER NOT NULL DEFAULT 0",
        nullptr,
    },
    {
        // The article library: an article's job is copied in (a job file changed later does not
        // change the article), with the fingerprint its runs will show as job_hash. A retired
        // article stays for the history of its runs.
        "CREATE TABLE articles ("
        " number TEXT PRIMARY KEY,"
        " name TEXT NOT NULL DEFAULT '',"
        " job_text BLOB NOT NULL,"
        " job_hash TEXT NOT NULL,"
        " ideal_piece_s REAL,"
        " first_piece_check INTEGER NOT NULL DEFAULT 1,"
        " retired INTEGER NOT NULL DEFAULT 0)",
        // The parameter fields' texts of an article, keyed by their Setup.ini keys.
        "CREATE TABLE article_parameters ("
        " article TEXT NOT NULL REFERENCES articles(number),"
        " key TEXT NOT NULL,"
        " value TEXT NOT NULL,"
        " PRIMARY KEY (article, key))",
        // Orders in the order they were entered (id); good counts the pieces made for it less the
        // scrap booked.
        "CREATE TABLE orders ("
        " id INTEGER PRIMARY KEY,"
        " number TEXT NOT NULL UNIQUE,"
        " article TEXT NOT NULL REFERENCES articles(number),"
        " quantity INTEGER NOT NULL,"
        " due TEXT,"
        " note TEXT NOT NULL DEFAULT '',"
        " state TEXT NOT NULL DEFAULT 'ceka',"
        " good INTEGER NOT NULL DEFAULT 0)",
        "CREATE TABLE scrap_bookings ("
        " id INTEGER PRIMARY KEY,"
        " order_id INTEGER NOT NULL REFERENCES orders(id),"
        " pieces INTEGER NOT NULL,"
        " booked_ms INTEGER NOT NULL,"
        " reason TEXT NOT NULL DEFAULT '')",
        // What a run was made for: the order's and the article's numbers, none for a run of a job
        // loaded by hand.
        "ALTER TABLE runs ADD COLUMN order_number TEXT",
        "ALTER TABLE runs ADD COLUMN article TEXT",
        nullptr,
    },
};
static_assert(std::size(kSteps) == kRecordSchemaVersion);

QString NextConnectionName() {
    static std::atomic<int> count{0};
    return QStringLiteral("tarkelo-record-%1").arg(count.fetch_add(1));
}

// SQLite's primary result codes (the low byte of an extended one), as QtSql hands them over.
constexpr int kSqliteCorrupt = 11;
constexpr int kSqliteBusy = 5;
constexpr int kSqliteLocked = 6;
constexpr int kSqliteFull = 13;
constexpr int kSqliteCantOpen = 14;
constexpr int kSqliteReadOnly = 8;

int PrimaryCode(const QSqlError& error) {
    bool number = false;
    const int code = error.nativeErrorCode().toInt(&number);
    return number ? code & 0xff : -1;
}

// The driver hands a failed COMMIT over without SQLite's code, with SQLite's words only: those
// words (sqlite3_errstr's) stand for the code then, so that a commit on a full disk waits for room
// like any other write instead of losing its piece.
int CodeOfWords(const QString& words) {
    static const struct {
        const char* words;
        int code;
    } kWords[] = {
        {"database or disk is full", kSqliteFull},
        {"database is locked", kSqliteBusy},
        {"database table is locked", kSqliteLocked},
        {"database disk image is malformed", kSqliteCorrupt},
    };
    for (const auto& known : kWords) {
        if (words.contains(QLatin1String(known.words)))
            return known.code;
    }
    return -1;
}

}  // namespace

StoreTrouble TroubleOf(const QSqlError& error) {
    int code = PrimaryCode(error);
    if (code == -1 && error.isValid())
        code = CodeOfWords(error.databaseText());
    switch (code) {
        case -1:
            return error.isValid() ? StoreTrouble::Other : StoreTrouble::None;
        case kSqliteBusy:
        case kSqliteLocked:
            return StoreTrouble::Busy;
        case kSqliteFull:
            return StoreTrouble::Full;
        case kSqliteCorrupt:
            // A file that is no database at all ("file is not a database") is someone else's:
            // it is left alone, not set aside.
            return StoreTrouble::Damaged;
        default:
            return StoreTrouble::Other;
    }
}

RecordDatabase::~RecordDatabase() {
    if (name_.isEmpty())
        return;
    db_.close();
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(name_);
}

bool RecordDatabase::Fail(const std::string& path, const QSqlError& error) {
    // SQLite's own words ("file is not a database", "unable to open database file").
    const QString why = !error.databaseText().isEmpty() ? error.databaseText() : error.text();
    error_ = path + ": " + (why.isEmpty() ? std::string("neznama chyba") : why.toStdString());
    trouble_ = TroubleOf(error);
    const int code = PrimaryCode(error);
    if (code == kSqliteCantOpen || code == kSqliteReadOnly) {
        // SQLite does not say why it could not open; the folder usually does, in the system's
        // words ("Permission denied").
        const std::string folder = std::filesystem::path(path).parent_path().string();
        if (::access(folder.empty() ? "." : folder.c_str(), W_OK | X_OK) != 0)
            error_ += " (" + folder + ": " + std::generic_category().message(errno) + ")";
    }
    db_.close();
    return false;
}

bool RecordDatabase::CheckWhole(const std::string& path) {
    QSqlQuery check(db_);
    if (!check.exec(QStringLiteral("PRAGMA quick_check")))
        return Fail(path, check.lastError());
    QStringList found;
    while (check.next()) found << check.value(0).toString();
    if (found == QStringList{QStringLiteral("ok")})
        return true;
    error_ =
        path + ": zaznam je poskozeny (" + found.join(QStringLiteral("; ")).toStdString() + ")";
    trouble_ = StoreTrouble::Damaged;
    db_.close();
    return false;
}

// The record and the files the database keeps beside it, by the rule of every file the program
// keeps, and never through a link: the database library would follow one, create a file where
// it leads and delete its side files there. A refusal names the file, nothing is opened.
Result<void> RecordFilesTrusted(const std::string& path) {
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        if (Result<void, FileError> trusted = CheckFileTrust(path + suffix, LinkUse::Never);
            !trusted)
            return Failure{trusted.error().text};
    }
    return {};
}

bool RecordDatabase::Open(const std::string& path, Mode mode) {
    trouble_ = StoreTrouble::None;
    if (Result<void> trusted = RecordFilesTrusted(path); !trusted) {
        error_ = trusted.error();
        return false;
    }
    // A directory, FIFO or device in the record's place is said, not handed to the database
    // library: a FIFO would hold its first read (and the window with it) for ever.
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
        error_ =
            path + ": " + (S_ISDIR(status.st_mode) ? SystemError(EISDIR) : NotARegularFile()).text;
        trouble_ = StoreTrouble::Other;
        return false;
    }
    std::error_code ignored;
    if (mode == Mode::Read && !std::filesystem::exists(path, ignored)) {
        error_ = path + ": zadny zaznam";
        return false;
    }
    name_ = NextConnectionName();
    db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
    db_.setDatabaseName(QString::fromStdString(path));
    if (mode == Mode::Read)
        db_.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=2000"));
    else
        db_.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=2000"));
    if (!db_.open())
        return Fail(path, db_.lastError());
    QSqlQuery query(db_);
    if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next())
        return Fail(path, query.lastError());
    const int version = query.value(0).toInt();
    if (version > kRecordSchemaVersion) {
        if (mode == Mode::Write) {
            error_ = path + ": zaznam novejsi verze programu";
            db_.close();
            return false;
        }
        return true;
    }
    if (mode == Mode::Read)
        return true;  // an older file reads as it is; the next writer brings it up to date
    if (version > 0 && !CheckWhole(path))
        return false;
    // WAL: a piece's transaction appends to the log, and a kill at any moment leaves a file that
    // opens with every committed piece. FULL: each commit is on the disk before it returns.
    if (!query.exec(QStringLiteral("PRAGMA journal_mode=WAL")) ||
        !query.exec(QStringLiteral("PRAGMA synchronous=FULL")))
        return Fail(path, query.lastError());
    if (version == kRecordSchemaVersion)
        return true;
    if (!db_.transaction())
        return Fail(path, db_.lastError());
    for (int step = version; step < kRecordSchemaVersion; ++step) {
        for (const char* const* sql = kSteps[step]; *sql != nullptr; ++sql) {
            if (!query.exec(QString::fromLatin1(*sql))) {
                const QSqlError error = query.lastError();
                db_.rollback();
                return Fail(path, error);
            }
        }
    }
    if (!query.exec(QStringLiteral("PRAGMA user_version = %1").arg(kRecordSchemaVersion)) ||
        !db_.commit()) {
        const QSqlError error = query.lastError().isValid() ? query.lastError() : db_.lastError();
        db_.rollback();
        return Fail(path, error);
    }
    return true;
}

}  // namespace tarkelo
