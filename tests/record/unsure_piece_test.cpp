// Pieces during which a command was named "mozna nedosel": written unsure by the run's recorder
// from a real run (the dry run's controls and controller, the window's engine), counted apart
// from the made ones by the record's readers, and a record of the version before them brought up
// to date with every run kept.
#include <gtest/gtest.h>

#include <QSqlQuery>
#include <QVariant>
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "link/traffic_log.h"
#include "record/production_query.h"
#include "record/record_store.h"
#include "record/report.h"
#include "record/run_recorder.h"
#include "run/run_engine.h"
#include "temp_dir.h"
#include "tools/dryrun/dry_run_controls.h"
#include "tools/dryrun/simulated_controller.h"

namespace tarkelo {
namespace {

using testing::TempDir;

// Counts the commands the tick wrote: the moment one is out is when the link is cut.
struct CommandsWritten final : RunEvents {
    int count = 0;
    void CommandWritten(std::string_view) override { ++count; }
};

// A machine at 300 ms a tick in virtual time whose controller answers every poll OK, its run
// recorded into `path`.
struct RecordedMachine {
    explicit RecordedMachine(const std::string& path)
        : engine(controls, controller, log, NumberFormat{}, [this] { return nowMs; }),
          recorder(path, engine, {}, [this] { return 1'773'000'000'000 + nowMs; }) {
        engine.AddListener(recorder);
        engine.AddListener(commands);
        controls.SetEditorText("M9=0*\nLOOP\nM1=a*\nM2=d*\nENDL\n");
        controls.SetFieldText(Field::Edit2, "3");
        controls.SetFieldText(Field::Edita, "142");
        controller.SetOpen(true);
        engine.PortOpened();
    }
    void Tick() {
        nowMs += engine.TickInterval();
        // The answer to a poll arrives at the tick's step 3, as the dry run has it.
        controls.onProcessWaitingEvents = [this] {
            const std::string answer = controller.TakeAnswer();
            if (answer.empty() || !controller.Connected())
                return;
            controller.Receive(answer);
            engine.BytesArrived(static_cast<int>(answer.size()));
        };
        engine.Tick();
        controls.onProcessWaitingEvents = nullptr;
    }
    // Ticks until `done`, at most `ticks` of them; whether it came.
    template <class Done>
    bool TickUntil(Done done, int ticks = 200) {
        for (int i = 0; i < ticks && !done(); ++i) Tick();
        return done();
    }
    void Unplug() {
        controller.SetOpen(false);
        engine.PortClosed(/*deviceGone=*/true);
    }
    void PlugIn() {
        controller.SetOpen(true);
        engine.PortOpened();
    }
    std::int64_t Passes() const { return engine.State().PassesDone; }

    std::int64_t nowMs = 0;
    dryrun::DryRunControls controls;
    dryrun::SimulatedController controller{true};
    NoTrafficLog log;
    RunEngine engine;
    RunRecorder recorder;
    CommandsWritten commands;
};

// Each piece's number and whether it is unsure, of every run.
std::map<std::int64_t, bool> UnsureByPiece(QSqlDatabase& db) {
    QSqlQuery query(db);
    std::map<std::int64_t, bool> pieces;
    if (!query.exec(QStringLiteral("SELECT number, unsure FROM pieces ORDER BY number")))
        return pieces;
    while (query.next()) pieces[query.value(0).toLongLong()] = query.value(1).toBool();
    return pieces;
}

TEST(UnsurePieces, ThePieceDuringWhichTheLinkWasCutAfterACommandIsStoredUnsure) {
    TempDir folder;
    const std::string path = folder.File("Vyroba.sqlite");
    {
        RecordedMachine m(path);
        m.engine.Start();
        ASSERT_TRUE(m.TickUntil([&] { return m.Passes() == 1; }));
        // The controller pulled out just as the second piece's first command went out.
        const int before = m.commands.count;
        ASSERT_TRUE(m.TickUntil([&] { return m.commands.count > before; }));
        m.Unplug();
        EXPECT_EQ(m.engine.Status().SuspectCommand(), "M1=142*");
        EXPECT_EQ(m.engine.State().Held, HoldReason::LinkLost);
        m.Tick();
        m.PlugIn();
        m.engine.TogglePause();  // the operator goes on
        ASSERT_EQ(m.engine.State().Held, HoldReason::None);
        ASSERT_TRUE(m.TickUntil([&] { return m.controls.Selection() == -1; }));
        EXPECT_EQ(m.Passes(), 3);
        m.recorder.Flush();
    }
    RecordDatabase record;
    ASSERT_TRUE(record.Open(path, RecordDatabase::Mode::Read)) << record.Error();
    EXPECT_EQ(UnsureByPiece(record.Db()),
              (std::map<std::int64_t, bool>{{1, false}, {2, true}, {3, false}}));
    ProductionQuery query(record.Db());
    const std::vector<RunRow> runs = query.Runs();
    ASSERT_EQ(runs.size(), 1u) << query.Error();
    EXPECT_EQ(runs[0].piecesMade, 3);  // the unsure one is made too
    EXPECT_EQ(runs[0].piecesUnsure, 1);
    EXPECT_EQ(runs[0].lostCommandWarnings, 1);
}

RunRow StartedAt(std::int64_t startedMs, const char* job) {
    RunRow row;
    row.startedMs = startedMs;
    row.jobFile = job;
    row.piecesPlanned = 3;
    return row;
}

// The readers count each run's unsure pieces of the runs asked for, and the totals sum them
// beside the made ones; the figure the report and the production window show says both.
TEST(UnsurePieces, AreCountedPerRunAndInTheTotalsBesideTheMadeOnes) {
    TempDir folder;
    RecordStore store;
    ASSERT_TRUE(store.Open(folder.File("Vyroba.sqlite"))) << store.Error();
    const auto first = store.BeginRun(StartedAt(1'000, "a.txt"));
    const auto second = store.BeginRun(StartedAt(100'000, "b.txt"));
    ASSERT_TRUE(first && second) << store.Error();
    for (const auto& [run, number, unsure] : {std::tuple{*first, 1, false},
                                              {*first, 2, true},
                                              {*first, 3, true},
                                              {*second, 1, false},
                                              {*second, 2, true}})
        ASSERT_TRUE(store.AddPiece(run, number, 2'000 + number, {.unsure = unsure, .order = {}}))
            << store.Error();

    ProductionQuery query(store.Db());
    const std::vector<RunRow> all = query.Runs();
    ASSERT_EQ(all.size(), 2u) << query.Error();
    EXPECT_EQ(all[0].piecesUnsure, 1);  // newest first
    EXPECT_EQ(all[1].piecesUnsure, 2);
    const RunTotals totals = TotalOf(all);
    EXPECT_EQ(totals.piecesMade, 5);
    EXPECT_EQ(totals.piecesUnsure, 3);
    EXPECT_EQ(UnsureText(totals), "Nejiste kusy (mozna nedosel): 3 z 5");

    const std::vector<RunRow> later = query.Runs(50'000);
    ASSERT_EQ(later.size(), 1u);
    EXPECT_EQ(later[0].piecesUnsure, 1);
    EXPECT_EQ(query.Runs(std::nullopt, 50'000).at(0).piecesUnsure, 2);
}

// A file of the version before the unsure pieces reads as it is (none unsure), and the first
// writer brings it up to date in place: every run and piece kept, the old pieces sure.
TEST(UnsurePieces, AVersionTwoRecordKeepsEveryRunAndPieceWhenBroughtUpToDate) {
    TempDir folder;
    const std::string path = folder.File("Vyroba.sqlite");
    {
        QSqlDatabase old = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "version-two");
        old.setDatabaseName(QString::fromStdString(path));
        ASSERT_TRUE(old.open());
        QSqlQuery query(old);
        for (const char* sql : {
                 "CREATE TABLE runs (id INTEGER PRIMARY KEY, started_ms INTEGER NOT NULL,"
                 " ended_ms INTEGER, ending TEXT NOT NULL DEFAULT 'bezi',"
                 " job_file TEXT NOT NULL DEFAULT '', job_hash TEXT NOT NULL DEFAULT '',"
                 " interval_ms INTEGER NOT NULL DEFAULT 0, pieces_planned INTEGER,"
                 " pieces_made INTEGER NOT NULL DEFAULT 0, paused_ms INTEGER NOT NULL DEFAULT 0,"
                 " link_losses INTEGER NOT NULL DEFAULT 0,"
                 " lost_command_warnings INTEGER NOT NULL DEFAULT 0,"
                 " continues INTEGER REFERENCES runs(id))",
                 "CREATE TABLE run_parameters (run INTEGER NOT NULL REFERENCES runs(id),"
                 " key TEXT NOT NULL, value TEXT NOT NULL, PRIMARY KEY (run, key))",
                 "CREATE TABLE pieces (run INTEGER NOT NULL REFERENCES runs(id),"
                 " number INTEGER NOT NULL, made_ms INTEGER NOT NULL, PRIMARY KEY (run, number))",
                 "CREATE INDEX pieces_by_time ON pieces(made_ms)",
                 "CREATE INDEX runs_by_start ON runs(started_ms)",
                 "INSERT INTO runs (id, started_ms, ending, job_file, pieces_planned, pieces_made,"
                 " lost_command_warnings, continues)"
                 " VALUES (1, 1000, 'preruseno', 'kabel.txt', 20, 2, 1, NULL),"
                 " (2, 5000, 'hotovo', 'kabel.txt', NULL, 1, 0, 1),"
                 " (3, 9000, 'stop', '', 4, 0, 0, NULL)",
                 "INSERT INTO run_parameters VALUES (1, 'Cyklu', '20')",
                 "INSERT INTO pieces VALUES (1, 1, 1100), (1, 2, 1200), (2, 1, 5100)",
                 "PRAGMA user_version = 2",
             })
            ASSERT_TRUE(query.exec(QString::fromLatin1(sql))) << sql;
        old.close();
    }
    QSqlDatabase::removeDatabase("version-two");
    auto check = [](QSqlDatabase& db) {
        ProductionQuery query(db);
        const std::vector<RunRow> runs = query.Runs();
        ASSERT_EQ(runs.size(), 3u) << query.Error();
        EXPECT_EQ(runs[2].jobFile, "kabel.txt");
        EXPECT_EQ(runs[2].piecesMade, 2);
        EXPECT_EQ(runs[2].lostCommandWarnings, 1);
        EXPECT_EQ(runs[2].parameters,
                  (std::vector<std::pair<std::string, std::string>>{{"Cyklu", "20"}}));
        EXPECT_EQ(runs[1].continues, 1);
        EXPECT_EQ(runs[0].piecesPlanned, 4);
        EXPECT_EQ(TotalOf(runs).piecesMade, 3);
        EXPECT_EQ(TotalOf(runs).piecesUnsure, 0);
        EXPECT_EQ(ReadPieceTimes(db, 1), (std::vector<std::int64_t>{1100, 1200}));
    };
    {
        RecordDatabase reader;
        ASSERT_TRUE(reader.Open(path, RecordDatabase::Mode::Read)) << reader.Error();
        check(reader.Db());
    }
    RecordStore store;
    ASSERT_TRUE(store.Open(path)) << store.Error();
    QSqlQuery version(store.Db());
    ASSERT_TRUE(version.exec(QStringLiteral("PRAGMA user_version")) && version.next());
    EXPECT_EQ(version.value(0).toInt(), kRecordSchemaVersion);
    check(store.Db());
    EXPECT_EQ(UnsureByPiece(store.Db()), (std::map<std::int64_t, bool>{{1, false}, {2, false}}));
    ASSERT_TRUE(store.AddPiece(3, 1, 9100, {.unsure = true, .order = {}})) << store.Error();
    EXPECT_EQ(ProductionQuery(store.Db()).Runs().at(0).piecesUnsure, 1);
}

}  // namespace
}  // namespace tarkelo
