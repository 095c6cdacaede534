// The window killed (SIGKILL, as a crash or a power cut would end it) at random moments of a
// batch, and ended right after each of its durable writes, and started again each time: the run
// journal is always whole, the counter never goes back nor counts a piece that was not made, the
// offer names the interrupted piece, and what the continuation sends is what tarkelo-dryrun
// --resume says it will. The random moments come from a printed seed (test_seed.h).
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include "core/file_content.h"
#include "port/serial_lock.h"
#include "record/articles.h"
#include "record/orders.h"
#include "record/record_store.h"
#include "run/run_journal.h"
#include "test_seed.h"
#include "window_fixture.h"

namespace tarkelo::testing {
namespace {

// Six pieces of two commands each, between a first and a last command.
const QByteArray kBatch = "M9=0*\r\nLOOP\r\nM1=a*\r\nM2=d*\r\nENDL\r\nM9=1*\r\n";

std::optional<JournalRecord> ReadJournal(const std::string& path, std::string& error) {
    FileError readError;
    const auto text = ReadRegularFile(path, readError);
    if (!text) {
        error = readError.text;
        return std::nullopt;
    }
    Result<JournalRecord> record = ParseJournal(*text);
    if (!record) {
        error = record.error();
        return std::nullopt;
    }
    return std::move(record).value();
}

// The commands tarkelo-dryrun sends for the folder's job: a fresh run, or the journal's
// continuation with "Pauza" pressed at once.
QStringList DryRunCommands(const TempDir& folder, bool resume) {
    QStringList arguments{QStringLiteral("--settings"), folder.Path(QStringLiteral("Setup.ini"))};
    if (resume) {
        folder.Write(QStringLiteral("pauza.txt"), "1 press Pauza\n");
        arguments << QStringLiteral("--resume") << folder.Path(QStringLiteral("Setup.ini.beh"))
                  << QStringLiteral("--scenario") << folder.Path(QStringLiteral("pauza.txt"));
    }
    arguments << folder.Path(QStringLiteral("job.txt"));
    QProcess dryRun;
    dryRun.start(QStringLiteral(TARKELO_DRYRUN), arguments);
    dryRun.waitForFinished(30000);
    QStringList commands;
    for (const QString& line : QString::fromLatin1(dryRun.readAllStandardOutput()).split('\n')) {
        const QStringList parts = line.split('\t');
        if (parts.size() == 2 && !parts[1].endsWith(QStringLiteral("?*")))
            commands << parts[1];
    }
    return commands;
}

// The production record after a kill: a file that passes SQLite's own check, with the pieces of
// every run in it. Empty when whole, else what is wrong.
std::string RecordDamage(const std::string& path, std::int64_t& pieces, int& interrupted) {
    RecordDatabase db;
    if (!db.Open(path, RecordDatabase::Mode::Read))
        return "the record does not open: " + db.Error();
    QSqlQuery check(db.Db());
    if (!check.exec(QStringLiteral("PRAGMA integrity_check")) || !check.next() ||
        check.value(0).toString() != QStringLiteral("ok"))
        return "integrity_check: " + check.value(0).toString().toStdString();
    pieces = 0;
    interrupted = 0;
    int going = 0;  // a window marks the runs an earlier one left going "preruseno" as it opens
    for (const RunRow& run : ReadRuns(db.Db())) {
        pieces += run.piecesMade;
        going += run.ending == RunEnding::Going;
        interrupted += run.ending == RunEnding::Interrupted;
        if (going > 1)
            return "more than the last killed run left going";
        if (std::int64_t(ReadPieceTimes(db.Db(), run.id).size()) != run.piecesMade)
            return "a run's count differs from its pieces";
    }
    return {};
}

// A folder with the batch's job and settings, and the simulator on its link.
struct BatchFolder {
    ::testing::AssertionResult Start() {
        // A killed window never closes the terminal the simulator keeps open: its exclusive mode
        // is ended by the simulator, as a real device's last close would.
        simulator = std::make_unique<Simulator>(folder.File("link"),
                                                QStringList{QStringLiteral("--forget-exclusive")},
                                                folder.File("trace.txt"));
        if (::testing::AssertionResult started = simulator->Start(); !started)
            return started;
        folder.Write(QStringLiteral("job.txt"), kBatch);
        WriteSettings(6);
        return ::testing::AssertionSuccess();
    }
    // The settings a window starts with, `cycles` in "Pocet cyklu" (what the dry run runs too).
    void WriteSettings(std::int64_t cycles) const {
        folder.Write(
            QStringLiteral("Setup.ini"),
            "[Serial]\nCom=" + QByteArray(simulator->PortName().c_str()) +
                "\n[Program]\nJmenoProgramu=" + folder.Path(QStringLiteral("job.txt")).toUtf8() +
                "\n[Parametry]\nCyklu=" + QByteArray::number(qlonglong(cycles)) +
                "\n[Nastaveni]\nInterval=20\n");
    }
    std::string JournalPath() const { return folder.File("Setup.ini.beh"); }
    std::string RecordPath() const { return folder.File("Vyroba.sqlite"); }

    // A killed window leaves the serial library's lock file for its terminal behind. Each is
    // taken away once its process is gone, or they pile up on a machine that runs the tests
    // often, until every new terminal is named by one.
    ~BatchFolder() {
        if (!simulator)
            return;
        std::error_code error;
        const std::string device = std::filesystem::canonical(simulator->PortName(), error);
        if (error)
            return;
        const long holder = SerialLockHolder(device);
        if (holder <= 0 || ::kill(static_cast<pid_t>(holder), 0) == 0 || errno != ESRCH)
            return;
        for (const std::string& lockFolder : SerialLockFolders())
            std::filesystem::remove(lockFolder + "/" + SerialLockName(device), error);
    }

    TempDir folder;
    std::unique_ptr<Simulator> simulator;
    std::string order;  // the order every window loads at start-up, empty for none
};

// What the windows on one folder have left so far, carried from each start to the next.
struct BatchHistory {
    std::int64_t pieces = 0;
    int kills = 0;  // windows ended from outside or by their own crash
    int offers = 0;
    int continuationsCompared = 0;
    int interruptedRuns = 0;  // runs of killed windows, marked so by the next window
    std::int64_t lostByKills = 0;
    bool recordMade = false;
};

// How a window's start ends: by itself (within two minutes), killed after `killAfterMs`, or by
// its own SIGKILL right after its durable write number `crashAtWrite`. `countWrites` has it
// count its durable writes without ending at one, and print their number.
struct WindowEnd {
    int killAfterMs = 0;
    long crashAtWrite = 0;
    bool countWrites = false;
};

// A write number no batch reaches: the window counts its writes and goes on.
constexpr long kNoCrash = 1000000000;

// What one window start printed, and how it ended.
struct WindowSeen {
    QString said;
    int elapsedMs = 0;
    bool crashed = false;
};

// Whether the folder's journal holds a run that a window left going: the next one is offered it.
bool Interrupted(const BatchFolder& batch) {
    std::string why;
    const std::optional<JournalRecord> journal = ReadJournal(batch.JournalPath(), why);
    return journal && journal->end == RunEnding::Going && journal->position;
}

// Starts a window on the folder, ends it as `end` says, and checks what it left behind against
// what the windows before it left.
void StartWindow(BatchFolder& batch, BatchHistory& history, const WindowEnd& end,
                 WindowSeen& seen) {
    std::string why;
    const std::optional<JournalRecord> before = ReadJournal(batch.JournalPath(), why);
    const bool interrupted = Interrupted(batch);
    const QStringList expected = DryRunCommands(batch.folder, interrupted);
    Simulator& simulator = *batch.simulator;
    const std::size_t traceFrom = simulator.Trace().size();
    const bool killed = end.killAfterMs > 0 || end.crashAtWrite > 0;
    history.kills += killed;

    QProcess window;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.remove(QStringLiteral("TARKELO_CRASH_AT_DURABLE_WRITE"));
    if (end.crashAtWrite > 0 || end.countWrites)
        environment.insert(QStringLiteral("TARKELO_CRASH_AT_DURABLE_WRITE"),
                           QString::number(end.crashAtWrite > 0 ? end.crashAtWrite : kNoCrash));
    window.setProcessEnvironment(environment);
    QStringList probeArguments{batch.folder.Path(QStringLiteral("Setup.ini"))};
    if (!batch.order.empty())
        probeArguments << QString::fromStdString(batch.order);
    window.start(QStringLiteral(TARKELO_BATCH_PROBE), probeArguments);
    ASSERT_TRUE(window.waitForStarted());
    QElapsedTimer clock;
    clock.start();
    if (!window.waitForFinished(end.killAfterMs > 0 ? end.killAfterMs : 120000)) {
        // A window that ended meanwhile has no process number: kill(0) would end the test's
        // whole process group, the test runner with it.
        if (const pid_t pid = pid_t(window.processId()); pid > 0)
            ::kill(pid, SIGKILL);
        window.waitForFinished();
    }
    seen.elapsedMs = int(clock.elapsed());
    seen.crashed = window.exitStatus() == QProcess::CrashExit;
    seen.said = QString::fromUtf8(window.readAllStandardOutput());
    const QString& said = seen.said;
    // What the killed window wrote to the line reaches the simulator.
    ASSERT_TRUE(WaitFor([&] {
        const std::size_t size = simulator.Trace().size();
        QTest::qWait(60);
        return simulator.Trace().size() == size;
    }));

    const std::optional<JournalRecord> after = ReadJournal(batch.JournalPath(), why);
    if (before || after) {
        ASSERT_TRUE(after) << "the journal is damaged: " << why;
        EXPECT_GE(after->pieces, history.pieces) << "the counter went back";
        history.pieces = after->pieces;
    }
    const std::int64_t pieces = history.pieces;
    // The record holds the counter's pieces. Its writes follow the journal's by a commit (a
    // millisecond or so, off the tick): a kill in between leaves that piece out of the record
    // only, so it may fall behind by one piece a kill, never run ahead.
    // A crash at the first writes may come before the record is made; once made, it stays.
    std::int64_t recorded = 0;
    if (history.recordMade || std::filesystem::exists(batch.RecordPath())) {
        const std::string damage =
            RecordDamage(batch.RecordPath(), recorded, history.interruptedRuns);
        ASSERT_EQ(damage, "");
        history.recordMade = true;
    }
    EXPECT_LE(recorded, pieces);
    EXPECT_GE(recorded, pieces - history.kills);
    history.lostByKills = pieces - recorded;
    // A piece is counted once its last command was answered: never more pieces than
    // last commands heard.
    const QStringList heard = CommandsHeard(simulator.Trace(), 0);
    EXPECT_LE(pieces, heard.filter(QRegularExpression(QStringLiteral("^M2="))).size());

    if (interrupted) {
        const int piece = int(before->position->passesDone) + 1;
        EXPECT_TRUE(said.isEmpty() ||
                    said.contains(QStringLiteral("prerusen u kusu %1 z 6").arg(piece)))
            << Str(said);
        history.offers += said.contains(QStringLiteral("OFFER"));
    }
    // What this window sent is the start of what the dry run sends for the same case.
    const QStringList sent = CommandsHeard(simulator.Trace(), traceFrom);
    EXPECT_EQ(Str(sent), Str(expected.mid(0, sent.size())));
    history.continuationsCompared += interrupted && !sent.isEmpty();
}

// The kills in all, as independent chains: each its own folder and simulator, its own test (so
// the chains run side by side), its own seed.
constexpr int kChains = 5;
// scripts/stress raises the kills of each chain through TARKELO_STRESS_ROUNDS (its share of them).
const int kKillsPerChain = StressCount(kStressRounds, kChains * 10) / kChains;

class KilledBatch : public ::testing::TestWithParam<int> {};

TEST_P(KilledBatch, EveryKillLeavesAWholeJournalAndTheContinuationSendsWhatTheDryRunSays) {
    const unsigned seed = TestSeed(unsigned(GetParam()));
    SCOPED_TRACE(SeedNote(seed));
    std::printf("killed batch chain %d: %s\n", GetParam(), SeedNote(seed).c_str());
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> share(0.4, 1.1);
    BatchFolder batch;
    ASSERT_TRUE(batch.Start());
    BatchHistory history;

    // The first window runs its batch to the end; each later one is killed between 40 % and
    // 110 % of that time, so most kills fall in the batch whatever this machine's speed
    // (some 0.8 s to start and 1 s for the batch here, several times that under ASan). A fresh
    // batch that ends before its kill is measured again: the chains run beside other tests, and
    // a time taken while they all start would put the kills after the end once they are done.
    WindowSeen whole;
    {
        SCOPED_TRACE("attempt 0");
        StartWindow(batch, history, {}, whole);
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(whole.said.contains(QStringLiteral("DONE"))) << Str(whole.said);
    }
    // A loaded machine can put every kill of a chain where nothing is continued (all before the
    // first command, or after the end): the chain then goes on, up to three times its kills,
    // until a continuation has been compared, so the checks below are met by the kills and not
    // by chance.
    const auto covered = [&] {
        return history.offers > 0 && history.continuationsCompared > 0 &&
               history.interruptedRuns > 0;
    };
    for (int attempt = 1;
         attempt <= kKillsPerChain || (!covered() && attempt <= 3 * kKillsPerChain); ++attempt) {
        const double part = share(random);
        SCOPED_TRACE("attempt " + std::to_string(attempt) + ", killed at " +
                     std::to_string(int(part * 100)) + " % of a whole batch");
        const int killAfter = std::max(1, int(whole.elapsedMs * part));
        const bool fresh = !Interrupted(batch);
        WindowSeen seen;
        StartWindow(batch, history, {killAfter}, seen);
        if (HasFatalFailure())
            return;
        if (fresh && seen.said.contains(QStringLiteral("DONE")))
            whole.elapsedMs = seen.elapsedMs;
    }
    RecordProperty("offers", history.offers);
    RecordProperty("continuations_compared", history.continuationsCompared);
    std::printf(
        "killed batch: %d offers, %d continuations compared, %lld pieces, %lld not in the record\n",
        history.offers, history.continuationsCompared, static_cast<long long>(history.pieces),
        static_cast<long long>(history.lostByKills));
    EXPECT_GT(history.offers, 0);
    EXPECT_GT(history.continuationsCompared, 0);
    EXPECT_GT(history.pieces, 0);
    EXPECT_GT(history.interruptedRuns, 0);
}

INSTANTIATE_TEST_SUITE_P(Chains, KilledBatch, ::testing::Range(0, kChains));

// What the record holds of an order: its own count of good pieces, and the pieces of the runs
// made for it.
struct OrderInRecord {
    Order order;
    std::int64_t piecesOfItsRuns = 0;
};
std::optional<OrderInRecord> ReadOrderInRecord(const BatchFolder& batch) {
    RecordDatabase db;
    if (!db.Open(batch.RecordPath(), RecordDatabase::Mode::Read))
        return std::nullopt;
    Result<Order> order = FindOrder(db.Db(), batch.order);
    if (!order)
        return std::nullopt;
    QSqlQuery pieces(db.Db());
    pieces.prepare(
        QStringLiteral("SELECT COUNT(*) FROM pieces JOIN runs ON pieces.run = runs.id"
                       " WHERE runs.order_number = ?"));
    pieces.addBindValue(QString::fromStdString(batch.order));
    if (!pieces.exec() || !pieces.next())
        return std::nullopt;
    return OrderInRecord{*order, pieces.value(0).toLongLong()};
}

// An order of six pieces run by windows killed at seeded moments, each continued by the next
// (the interrupted run, made for the order again, or what is left of the order loaded afresh),
// until the order is done: its good pieces are never more than the pieces whose last command the
// controller heard, each counted with its piece's row, and all six in the end.
TEST(KilledOrder, TheGoodPiecesAreNeverMoreThanTheControllerHeard) {
    const unsigned seed = TestSeed(unsigned(kChains));
    SCOPED_TRACE(SeedNote(seed));
    std::printf("killed order: %s\n", SeedNote(seed).c_str());
    std::mt19937 random(seed);
    // A window that goes on with fewer pieces ends sooner than a whole batch: no later than 80 %.
    std::uniform_real_distribution<double> share(0.4, 0.8);

    // The kill moments are shares of a whole batch on this machine, measured on a folder of its
    // own (the order's is for the order's runs alone).
    WindowSeen whole;
    {
        BatchFolder measured;
        ASSERT_TRUE(measured.Start());
        BatchHistory history;
        StartWindow(measured, history, {}, whole);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(whole.said.contains(QStringLiteral("DONE"))) << Str(whole.said);
    }

    BatchFolder batch;
    ASSERT_TRUE(batch.Start());
    {
        RecordStore store;
        ASSERT_TRUE(store.Open(batch.RecordPath())) << store.Error();
        Article article;
        article.number = "K-6";
        article.jobText = kBatch.toStdString();
        article.firstPieceCheck = false;  // nobody measures: the run is never held
        ASSERT_TRUE(AddArticle(store.Db(), article));
        Order order;
        order.number = "Z-6";
        order.article = "K-6";
        order.quantity = 6;
        ASSERT_TRUE(AddOrder(store.Db(), order));
    }
    batch.order = "Z-6";
    BatchHistory history;
    // A few kills, more while none has fallen in a run (one that came before the run began, or
    // after it ended, interrupts nothing); then windows left alone, a piece a kill may have left
    // out of the record still to make.
    constexpr int kKills = 3;
    constexpr int kMostKills = 8;
    constexpr int kFinishing = 4;
    int continued = 0;  // windows that were offered a killed run of the order and went on with it
    int finishing = 0;
    std::optional<OrderInRecord> read;
    for (int attempt = 1; finishing < kFinishing; ++attempt) {
        const bool kill = history.kills < kMostKills && (history.kills < kKills || continued == 0);
        finishing += !kill;
        const double part = kill ? share(random) : 0;
        SCOPED_TRACE("window " + std::to_string(attempt) +
                     (kill ? ", killed at " + std::to_string(int(part * 100)) + " % of a batch"
                           : std::string(", left to its end")));
        read = ReadOrderInRecord(batch);
        ASSERT_TRUE(read);
        if (read->order.state == OrderState::Done)
            break;
        // A fresh window loads what is left of the order into "Pocet cyklu"; so does the dry run.
        const bool interrupted = Interrupted(batch);
        continued += interrupted;
        if (!interrupted)
            batch.WriteSettings(read->order.StillToMake());
        WindowSeen seen;
        StartWindow(batch, history, {kill ? std::max(1, int(whole.elapsedMs * part)) : 0}, seen);
        ASSERT_FALSE(HasFatalFailure());

        read = ReadOrderInRecord(batch);
        ASSERT_TRUE(read);
        const std::int64_t heard = CommandsHeard(batch.simulator->Trace(), 0)
                                       .filter(QRegularExpression(QStringLiteral("^M2=")))
                                       .size();
        EXPECT_LE(read->order.good, heard) << "more good pieces than last commands heard";
        EXPECT_EQ(read->order.good, read->piecesOfItsRuns)
            << "the order's count and its runs' pieces differ";
    }
    std::printf("killed order: %d kills, %d continued\n", history.kills, continued);
    EXPECT_GT(continued, 0);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->order.state, OrderState::Done);
    EXPECT_EQ(read->order.good, 6);
}

// The durable writes of a short batch, counted by a window that runs it whole; -1 when the
// window did not say.
long DurableWritesOfABatch() {
    BatchFolder batch;
    if (!batch.Start())
        return -1;
    BatchHistory history;
    WindowSeen seen;
    WindowEnd counting;
    counting.countWrites = true;
    StartWindow(batch, history, counting, seen);
    static const QRegularExpression rx(QStringLiteral("WRITES (\\d+)"));
    const auto match = rx.match(seen.said);
    if (!seen.said.contains(QStringLiteral("DONE")) || !match.hasMatch())
        return -1;
    return match.captured(1).toLong();
}

// The crash points, dealt out to shares that run side by side: share k takes writes k+1,
// k+1+kShares, ...
constexpr int kShares = 4;

class CrashPoints : public ::testing::TestWithParam<int> {};

TEST_P(CrashPoints, ACrashRightAfterAnyDurableWriteLeavesWhatAKillLeaves) {
    const long writes = DurableWritesOfABatch();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_GT(writes, 0) << "the window did not count its durable writes";
    for (long write = 1 + GetParam(); write <= writes; write += kShares) {
        SCOPED_TRACE("crash right after durable write " + std::to_string(write) + " of " +
                     std::to_string(writes));
        BatchFolder batch;
        ASSERT_TRUE(batch.Start());
        BatchHistory history;
        WindowEnd crash;
        crash.crashAtWrite = write;
        WindowSeen crashed;
        StartWindow(batch, history, crash, crashed);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_TRUE(crashed.crashed) << "no crash at the write: " << Str(crashed.said);
        // The next start sees what the crash left, and finishes the batch from there.
        WindowSeen next;
        StartWindow(batch, history, {}, next);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_TRUE(next.said.contains(QStringLiteral("DONE"))) << Str(next.said);
    }
}

INSTANTIATE_TEST_SUITE_P(Shares, CrashPoints, ::testing::Range(0, kShares));

}  // namespace
}  // namespace tarkelo::testing
