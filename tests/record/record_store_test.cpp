// The production record's file: what a run leaves in it, the runs a crash left going, files that
// cannot be opened, and writes killed at random moments.
#include "record/record_store.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "acting_user.h"
#include "killed_runs.h"
#include "temp_dir.h"
#include "test_seed.h"

namespace tarkelo {
namespace {

using namespace testing;

// Drives the production record through real SQLite files: a RecordStore writes runs and pieces,
// and ReadRuns and ReadPieceTimes read them back. A run goes through Open, BeginRun for an id,
// AddPiece under that id, and UpdateRun with the id set in the row; without that last step it
// counts as still going until MarkInterrupted. The row built here gives runs the same job hash,
// parameters and plan, and a test alters the fields it is about. Later tests cover failures to
// open, a writer killed at random moments, continued runs and a file of an older layout.
RunRow ARun(std::int64_t startedMs, const char* job) {
    RunRow row;
    row.startedMs = startedMs;
    row.jobFile = job;
    row.jobHash = "0123456789abcdef";
    row.parameters = {{"Cyklu", "3"}, {"a", "100"}, {"delka", "12,5"}, {"K1", "1,33"}};
    row.intervalMs = 20;
    row.piecesPlanned = 3;
    return row;
}

// A statement that fails or yields no row gives -1, which cannot be mistaken for the versions
// expected here.
int ScalarOf(QSqlDatabase& db, const char* sql) {
    QSqlQuery query(db);
    return query.exec(QString::fromLatin1(sql)) && query.next() ? query.value(0).toInt() : -1;
}

// The second run has no plan and no parameters, so that missing values must come back as missing
// and not as 0 or as the first run's. Comparing whole rows also catches a field that is written
// but not read.
TEST(RecordStore, ARunsRowPiecesAndEndReadBackAsWritten) {
    TempDir folder;
    RecordStore store;
    ASSERT_TRUE(store.Open(folder.File("Vyroba.sqlite"))) << store.Error();
    RunRow first = ARun(1'000, "kabel.txt");
    RunRow second = ARun(5'000, "drat.txt");
    second.piecesPlanned.reset();
    second.parameters.clear();
    const auto firstId = store.BeginRun(first);
    const auto secondId = store.BeginRun(second);
    ASSERT_TRUE(firstId && secondId) << store.Error();
    for (int n = 1; n <= 3; ++n) ASSERT_TRUE(store.AddPiece(*firstId, n, 1'000 + n * 100));
    first.id = *firstId;
    first.piecesMade = 3;
    first.ending = RunEnding::Stopped;
    first.endedMs = 2'000;
    first.pausedMs = 250;
    first.linkLosses = 2;
    first.lostCommandWarnings = 1;
    ASSERT_TRUE(store.UpdateRun(first)) << store.Error();
    second.id = *secondId;

    EXPECT_EQ(ReadRuns(store.Db()), (std::vector<RunRow>{second, first}));  // newest first
    // The span takes in its start and leaves out its end: the run at 5'000 is missing here and
    // present in the next line.
    EXPECT_EQ(ReadRuns(store.Db(), 0, 5'000), std::vector<RunRow>{first});
    EXPECT_EQ(ReadRuns(store.Db(), 5'000), std::vector<RunRow>{second});
    EXPECT_EQ(ReadPieceTimes(store.Db(), *firstId),
              (std::vector<std::int64_t>{1'100, 1'200, 1'300}));
    // A piece counted twice is refused, and the count stays.
    EXPECT_FALSE(store.AddPiece(*firstId, 3, 1'400));
    EXPECT_EQ(ReadRuns(store.Db(), 0, 5'000).at(0).piecesMade, 3);
}

// A piece's statements are kept between pieces: they take each piece's own run and count, even
// after a refused piece, and a store opened again on another file writes its pieces there.
TEST(RecordStore, PiecesGoToTheirOwnRunAndToTheFileOpenedLast) {
    TempDir folder;
    RecordStore store;
    ASSERT_TRUE(store.Open(folder.File("A.sqlite"))) << store.Error();
    const auto one = store.BeginRun(ARun(1'000, "kabel.txt"));
    const auto two = store.BeginRun(ARun(2'000, "drat.txt"));
    ASSERT_TRUE(one && two) << store.Error();
    ASSERT_TRUE(store.AddPiece(*one, 1, 1'100));
    ASSERT_TRUE(store.AddPiece(*two, 1, 2'100));
    // The refused piece must leave nothing behind, neither in the kept statements nor as an open
    // transaction: the piece for the other run right after it has to go in with its own run and
    // number.
    EXPECT_FALSE(store.AddPiece(*two, 1, 2'150));
    ASSERT_TRUE(store.AddPiece(*one, 2, 1'200)) << store.Error();
    EXPECT_EQ(ReadPieceTimes(store.Db(), *one), (std::vector<std::int64_t>{1'100, 1'200}));
    EXPECT_EQ(ReadPieceTimes(store.Db(), *two), std::vector<std::int64_t>{2'100});
    EXPECT_EQ(ReadRuns(store.Db(), 0, 2'000).at(0).piecesMade, 2);
    EXPECT_EQ(ReadRuns(store.Db(), 2'000).at(0).piecesMade, 1);

    // Open is called on a store that is already open. Statements prepared on A.sqlite belong to
    // that connection, so they have to be prepared anew for B.sqlite.
    ASSERT_TRUE(store.Open(folder.File("B.sqlite"))) << store.Error();
    const auto other = store.BeginRun(ARun(3'000, "kabel.txt"));
    ASSERT_TRUE(other) << store.Error();
    ASSERT_TRUE(store.AddPiece(*other, 1, 3'100)) << store.Error();
    EXPECT_EQ(ReadPieceTimes(store.Db(), *other), std::vector<std::int64_t>{3'100});
    EXPECT_EQ(ReadRuns(store.Db()).size(), 1u);
    EXPECT_EQ(ReadRuns(store.Db()).at(0).piecesMade, 1);
}

TEST(RecordStore, RunsLeftGoingAreMarkedInterruptedAtTheirLastPiece) {
    TempDir folder;
    const std::string path = folder.File("Vyroba.sqlite");
    {
        // Leaving this block without UpdateRun for the first two runs plays the crash: their rows
        // keep the ending of a run that is going.
        RecordStore crashed;
        ASSERT_TRUE(crashed.Open(path));
        const auto withPieces = crashed.BeginRun(ARun(1'000, "a.txt"));
        ASSERT_TRUE(crashed.AddPiece(*withPieces, 1, 1'500));
        ASSERT_TRUE(crashed.AddPiece(*withPieces, 2, 1'700));
        crashed.BeginRun(ARun(3'000, "b.txt"));  // no piece yet
        RunRow finished = ARun(4'000, "c.txt");
        finished.id = *crashed.BeginRun(finished);
        finished.ending = RunEnding::Finished;
        finished.endedMs = 4'500;
        ASSERT_TRUE(crashed.UpdateRun(finished));
    }
    RecordStore next;
    ASSERT_TRUE(next.Open(path));
    // The end of an interrupted run is its last piece, 1'700 for the first, or its start where it
    // has no piece, 3'000 for the second. The finished run keeps its 4'500 and is not counted.
    EXPECT_EQ(next.MarkInterrupted(), 2);
    std::vector<std::pair<RunEnding, std::optional<std::int64_t>>> ends;
    for (const RunRow& row : ReadRuns(next.Db())) ends.emplace_back(row.ending, row.endedMs);
    EXPECT_EQ(ends, (std::vector<std::pair<RunEnding, std::optional<std::int64_t>>>{
                        {RunEnding::Finished, 4'500},
                        {RunEnding::Interrupted, 3'000},
                        {RunEnding::Interrupted, 1'700}}));
    EXPECT_EQ(next.MarkInterrupted(), 0);
}

// What a failed step means for the writes waiting on it, from SQLite's code, or from SQLite's own
// words where the driver hands an error over without the code (a failed COMMIT): a commit on a
// full disk must wait for room, not be dropped with its piece.
TEST(RecordStore, AFailuresKindComesFromTheCodeOrFromSQLitesWords) {
    struct Case {
        const char* name;
        QSqlError error;
        StoreTrouble kind;
    };
    const QString commit = QStringLiteral("Unable to commit transaction");
    // 13 is SQLite's code for a full disk. 261 is an extended code, 256 + 5, whose low byte 5 is
    // the plain code for busy; comparing the whole number with 5 would miss it. The commit cases
    // carry no code and share the driver's text, so there the database's text has to decide.
    const Case cases[] = {
        {"nothing failed", QSqlError(), StoreTrouble::None},
        {"full, by its code",
         QSqlError(QStringLiteral("Unable to fetch row"),
                   QStringLiteral("database or disk is full"), QSqlError::StatementError,
                   QStringLiteral("13")),
         StoreTrouble::Full},
        {"busy, by its extended code",
         QSqlError(QString(), QStringLiteral("database is locked"), QSqlError::StatementError,
                   QStringLiteral("261")),
         StoreTrouble::Busy},
        {"a commit on a full disk",
         QSqlError(commit, QStringLiteral("database or disk is full"), QSqlError::TransactionError),
         StoreTrouble::Full},
        {"a commit another process holds up",
         QSqlError(commit, QStringLiteral("database is locked"), QSqlError::TransactionError),
         StoreTrouble::Busy},
        {"a commit on a damaged file",
         QSqlError(commit, QStringLiteral("database disk image is malformed"),
                   QSqlError::TransactionError),
         StoreTrouble::Damaged},
        {"a commit failing otherwise",
         QSqlError(commit, QStringLiteral("disk I/O error"), QSqlError::TransactionError),
         StoreTrouble::Other},
    };
    for (const Case& c : cases) EXPECT_EQ(TroubleOf(c.error), c.kind) << c.name;
}

TEST(RecordStore, FilesThatCannotBeWrittenSayWhyAndAreLeftAsTheyWere) {
    TempDir folder;
    const std::string damaged = folder.File("damaged.sqlite");
    WriteBytes(damaged, std::string(8192, 'x'));
    const std::string newer = folder.File("newer.sqlite");
    {
        RecordStore store;
        ASSERT_TRUE(store.Open(newer));
        // The store itself makes this record, and only its version is then raised, so the version
        // alone is what turns the writer away.
        QSqlQuery(store.Db()).exec(QStringLiteral("PRAGMA user_version = 99"));
    }
    const std::filesystem::path locked = folder.Path() / "locked";
    std::filesystem::create_directory(locked);
    // Mode bits do not hold root back, so the case that uses this folder acts as another user; as
    // root the store could create its file here.
    std::filesystem::permissions(locked, std::filesystem::perms(0555));

    struct Case {
        const char* what;
        std::string path;
        RunAs user;
        const char* says;
    };
    const Case cases[] = {
        {"a file that is no record", damaged, RunAs::Self,
         "damaged.sqlite: file is not a database"},
        {"a record of a newer program", newer, RunAs::Self, "novejsi verze"},
        {"a folder the operator may not write", (locked / "Vyroba.sqlite").string(), RunAs::Nobody,
         "Vyroba.sqlite: unable to open database file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared before the store, so the store is destroyed while this user is still in effect.
        ActingUser as(c.user);
        RecordStore store;
        EXPECT_FALSE(store.Open(c.path));
        EXPECT_NE(store.Error().find(c.says), std::string::npos) << store.Error();
    }
    EXPECT_EQ(ReadBytes(damaged), std::string(8192, 'x'));
    RecordDatabase reader;  // the newer record still reads
    ASSERT_TRUE(reader.Open(newer, RecordDatabase::Mode::Read)) << reader.Error();
    EXPECT_EQ(ScalarOf(reader.Db(), "PRAGMA user_version"), 99);
}

// Every piece the writer had committed is in the record after a SIGKILL at any moment, and the
// file passes SQLite's own check.
TEST(RecordStore, AKillAtAnyMomentLeavesAWholeRecordWithEveryCommittedPiece) {
    // On Linux /dev/shm keeps files in memory, so many rounds need not wait for a disk. What a
    // killed process has handed to the kernel is not lost with it, so this tests kills and not
    // power cuts.
    const std::filesystem::path memory = std::filesystem::is_directory("/dev/shm")
                                             ? "/dev/shm"
                                             : std::filesystem::temp_directory_path();
    TempDir folder(memory);
    const std::string record = folder.File("Vyroba.sqlite");
    const std::string done = folder.File("done");
    // The probe is started for 200 pieces on the same two files round after round, so the check
    // looks at the pieces of earlier rounds too. An empty text from the check means the record is
    // whole; otherwise the text says what is wrong.
    const KilledRunsTally tally = KillAtRandomMoments(
        {RECORD_PROBE, record, done, "200"}, RunAs::Self, StressCount(kStressRounds, 120),
        [&] {},  // each run adds to the same record, as a shop's days do
        [&]() -> std::string {
            RecordDatabase db;
            if (!db.Open(record, RecordDatabase::Mode::Read))
                return "does not open: " + db.Error();
            QSqlQuery check(db.Db());
            if (!check.exec(QStringLiteral("PRAGMA integrity_check")) || !check.next() ||
                check.value(0).toString() != QStringLiteral("ok"))
                return "integrity_check: " + check.value(0).toString().toStdString();
            std::set<std::pair<std::int64_t, std::int64_t>> kept;
            QSqlQuery pieces(db.Db());
            pieces.exec(QStringLiteral("SELECT run, number FROM pieces"));
            while (pieces.next())
                kept.emplace(pieces.value(0).toLongLong(), pieces.value(1).toLongLong());
            // The probe writes a line here after the piece is committed. A kill between the two
            // leaves a piece in the record without a line, which is no fault, so the check goes
            // one way: a line needs its piece, but a piece needs no line.
            std::istringstream committed(ReadBytes(done));
            std::int64_t run = 0, number = 0;
            while (committed >> run >> number) {
                if (!kept.contains({run, number}))
                    return "piece " + std::to_string(number) + " of run " + std::to_string(run) +
                           " was committed and is missing";
            }
            return {};
        },
        51);
    std::cout << tally.damaged << " damaged of " << tally.tries << " tries (" << tally.killed
              << " killed before the run ended)\n";
    EXPECT_EQ(tally.damaged, 0) << tally.firstDamage;
    // Rounds in which the probe ended before the signal say nothing about kills, so more than 50
    // real ones are asked for.
    EXPECT_GT(tally.killed, 50);
}

// A continued run's row is linked to the row written just before it, and takes that row's job
// name, only when that row is a run of the same job that did not finish.
TEST(RecordStore, AContinuedRunIsLinkedOnlyToTheUnfinishedRunOfItsJobJustBefore) {
    struct Case {
        const char* what;
        std::optional<RunEnding> before;  // none: no row before
        const char* hashBefore;
        bool linked;
    };
    // A link needs both the same job hash and an ending other than finished. The two refused cases
    // with a row before break one of these conditions at a time.
    const Case cases[] = {
        {"interrupted, same job", RunEnding::Interrupted, "0123456789abcdef", true},
        {"stopped, same job", RunEnding::Stopped, "0123456789abcdef", true},
        {"finished, same job", RunEnding::Finished, "0123456789abcdef", false},
        {"interrupted, another job", RunEnding::Interrupted, "fedcba9876543210", false},
        {"no run before", std::nullopt, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir folder;
        RecordStore store;
        ASSERT_TRUE(store.Open(folder.File("Vyroba.sqlite"))) << store.Error();
        std::optional<std::int64_t> earlier;
        if (c.before) {
            RunRow before = ARun(1'000, "kabel.txt");
            before.jobHash = c.hashBefore;
            earlier = store.BeginRun(before);
            ASSERT_TRUE(earlier) << store.Error();
            before.id = *earlier;
            before.ending = *c.before;
            ASSERT_TRUE(store.UpdateRun(before)) << store.Error();
        }
        // The continued run has an empty job name but the hash from ARun. The hash is thus what
        // can match it to the row before, and a name read back later must have come from that row.
        RunRow continued = ARun(5'000, "");
        const auto id = store.BeginRun(continued);
        ASSERT_TRUE(id) << store.Error();
        // The result has two layers: an error if the call failed, and otherwise an optional that
        // is empty when there was nothing to link. The empty one is a normal outcome.
        const Result<std::optional<std::int64_t>> link = store.LinkContinuation(*id);
        ASSERT_TRUE(link) << link.error();
        EXPECT_EQ(link.value(), c.linked ? earlier : std::nullopt);
        const RunRow read = ReadRuns(store.Db()).at(0);
        EXPECT_EQ(read.id, *id);
        EXPECT_EQ(read.continues, c.linked ? earlier : std::nullopt);
        EXPECT_EQ(read.jobFile, c.linked ? "kabel.txt" : "");
    }
}

// A file of the first version (no runs.continues) is read as it is, and the first writer brings
// it to the current version in place, its runs kept and none of them continuing another.
TEST(RecordStore, AVersionOneRecordReadsAsItIsAndAWriterBringsItUpToDate) {
    TempDir folder;
    const std::string path = folder.File("Vyroba.sqlite");
    {
        QSqlDatabase old = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "version-one");
        old.setDatabaseName(QString::fromStdString(path));
        ASSERT_TRUE(old.open());
        QSqlQuery query(old);
        // The old layout is spelled out here and not taken from the program, so it stays fixed
        // when the current schema moves on. It holds an interrupted run with 7 of 20 pieces and a
        // later, finished run without a job name.
        for (const char* sql : {
                 "CREATE TABLE runs (id INTEGER PRIMARY KEY, started_ms INTEGER NOT NULL,"
                 " ended_ms INTEGER, ending TEXT NOT NULL DEFAULT 'bezi',"
                 " job_file TEXT NOT NULL DEFAULT '', job_hash TEXT NOT NULL DEFAULT '',"
                 " interval_ms INTEGER NOT NULL DEFAULT 0, pieces_planned INTEGER,"
                 " pieces_made INTEGER NOT NULL DEFAULT 0, paused_ms INTEGER NOT NULL DEFAULT 0,"
                 " link_losses INTEGER NOT NULL DEFAULT 0,"
                 " lost_command_warnings INTEGER NOT NULL DEFAULT 0)",
                 "CREATE TABLE run_parameters (run INTEGER NOT NULL REFERENCES runs(id),"
                 " key TEXT NOT NULL, value TEXT NOT NULL, PRIMARY KEY (run, key))",
                 "CREATE TABLE pieces (run INTEGER NOT NULL REFERENCES runs(id),"
                 " number INTEGER NOT NULL, made_ms INTEGER NOT NULL, PRIMARY KEY (run, number))",
                 "CREATE INDEX pieces_by_time ON pieces(made_ms)",
                 "CREATE INDEX runs_by_start ON runs(started_ms)",
                 "INSERT INTO runs (id, started_ms, ending, job_file, pieces_planned, pieces_made)"
                 " VALUES (1, 1000, 'preruseno', 'kabel.txt', 20, 7),"
                 " (2, 5000, 'hotovo', '', 20, 20)",
                 "PRAGMA user_version = 1",
             })
            ASSERT_TRUE(query.exec(QString::fromLatin1(sql))) << sql;
        old.close();
    }
    QSqlDatabase::removeDatabase("version-one");
    // Rows come newest first, so runs[0] is id 2 and runs[1] is id 1. The size is asserted before
    // the indexing; a failed assertion leaves this lambda and not the whole test.
    auto check = [](QSqlDatabase& db) {
        const std::vector<RunRow> runs = ReadRuns(db);
        ASSERT_EQ(runs.size(), 2u);
        EXPECT_EQ(runs[1].jobFile, "kabel.txt");
        EXPECT_EQ(runs[1].piecesMade, 7);
        EXPECT_EQ(runs[0].piecesPlanned, 20);
        EXPECT_FALSE(runs[0].continues || runs[1].continues);
    };
    {
        RecordDatabase reader;
        ASSERT_TRUE(reader.Open(path, RecordDatabase::Mode::Read)) << reader.Error();
        check(reader.Db());
        // Reading must not bring the file up to date, so the version is still 1; the change
        // belongs to the writer opened below.
        EXPECT_EQ(ScalarOf(reader.Db(), "PRAGMA user_version"), 1);
    }
    RecordStore store;
    ASSERT_TRUE(store.Open(path)) << store.Error();
    EXPECT_EQ(ScalarOf(store.Db(), "PRAGMA user_version"), kRecordSchemaVersion);
    check(store.Db());
    const auto id = store.BeginRun(ARun(9'000, ""));
    ASSERT_TRUE(id) << store.Error();
    // This asserts that the call worked, not that it linked anything; the next line shows that the
    // row stayed without a link.
    ASSERT_TRUE(store.LinkContinuation(*id));
    EXPECT_EQ(ReadRuns(store.Db()).at(0).continues, std::nullopt);  // after a finished run
}

}  // namespace
}  // namespace tarkelo

// The application object has to exist before the first test opens a database, and it outlives the
// last one.
int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);  // the SQL driver's plugin is found through it
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
