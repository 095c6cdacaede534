// The window killed (SIGKILL, as a crash or a power cut would end it) at random moments of a
// batch and started again each time: the run journal is always whole, the counter never goes
// back nor counts a piece that was not made, the offer names the interrupted piece, and what the
// continuation sends is what tarkelo-dryrun --resume says it will.
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlQuery>
#include <csignal>
#include <cstdio>
#include <optional>
#include <string>

#include "core/file_content.h"
#include "record/record_store.h"
#include "run/run_journal.h"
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
    return ParseJournal(*text, error);
}

// The commands (not polls) in the simulator's trace from byte `from` on.
QStringList CommandsHeard(const std::string& trace, std::size_t from) {
    QString bytes;
    static const QRegularExpression rx(QStringLiteral(R"re( RX "(.*)"$)re"));
    for (const QString& line : QString::fromStdString(trace.substr(from)).split('\n')) {
        const auto match = rx.match(line);
        if (match.hasMatch())
            bytes += match.captured(1).replace(QStringLiteral("\\r"), QStringLiteral("\r"));
    }
    QStringList commands;
    for (const QString& frame : bytes.split('*', Qt::SkipEmptyParts)) {
        if (!frame.endsWith('?'))
            commands << frame + '*';
    }
    return commands;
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

TEST(KilledBatch, EveryKillLeavesAWholeJournalAndTheContinuationSendsWhatTheDryRunSays) {
    TempDir folder;
    // A killed window never closes the terminal the simulator keeps open: its exclusive mode
    // is ended by the simulator, as a real device's last close would.
    Simulator simulator(folder.File("link"), {QStringLiteral("--forget-exclusive")},
                        folder.File("trace.txt"));
    ASSERT_TRUE(simulator.Start());
    folder.Write(QStringLiteral("job.txt"), kBatch);
    folder.Write(
        QStringLiteral("Setup.ini"),
        "[Serial]\nCom=" + QByteArray(simulator.PortName().c_str()) +
            "\n[Program]\nJmenoProgramu=" + folder.Path(QStringLiteral("job.txt")).toUtf8() +
            "\n[Parametry]\nCyklu=6\n[Nastaveni]\nInterval=20\n");
    const std::string journalPath = folder.File("Setup.ini.beh");
    const std::string recordPath = folder.File("Vyroba.sqlite");
    std::int64_t lostByKills = 0;
    int interruptedRuns = 0;  // runs of killed windows, marked so by the next window

    std::int64_t pieces = 0;
    int offers = 0;
    int continuationsCompared = 0;
    int wholeRunMs = 0;  // a window's start and a whole batch, measured by the first attempt
    for (int attempt = 0; attempt <= 50; ++attempt) {
        SCOPED_TRACE("attempt " + std::to_string(attempt));
        std::string why;
        const std::optional<JournalRecord> before = ReadJournal(journalPath, why);
        const bool interrupted = before && before->end == RunEnding::Going && before->position;
        const QStringList expected = DryRunCommands(folder, interrupted);
        const std::size_t traceFrom = simulator.Trace().size();

        QProcess window;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        window.setProcessEnvironment(environment);
        window.start(QStringLiteral(TARKELO_BATCH_PROBE),
                     {folder.Path(QStringLiteral("Setup.ini"))});
        ASSERT_TRUE(window.waitForStarted());
        // The first window runs its batch to the end; each later one is killed between 40 % and
        // 110 % of that time, so most kills fall in the batch whatever this machine's speed
        // (some 0.8 s to start and 1 s for the batch here, several times that under ASan).
        const int killAfter =
            attempt == 0
                ? 120000
                : int(wholeRunMs * (0.4 + 0.7 * QRandomGenerator::global()->generateDouble()));
        QElapsedTimer clock;
        clock.start();
        if (!window.waitForFinished(killAfter)) {
            ::kill(pid_t(window.processId()), SIGKILL);
            window.waitForFinished();
        }
        const QString said = QString::fromUtf8(window.readAllStandardOutput());
        if (attempt == 0) {
            wholeRunMs = int(clock.elapsed());
            ASSERT_TRUE(said.contains(QStringLiteral("DONE"))) << Str(said);
        }
        // What the killed window wrote to the line reaches the simulator.
        ASSERT_TRUE(WaitFor([&] {
            const std::size_t size = simulator.Trace().size();
            QTest::qWait(60);
            return simulator.Trace().size() == size;
        }));

        const std::optional<JournalRecord> after = ReadJournal(journalPath, why);
        if (before || after) {
            ASSERT_TRUE(after) << "the journal is damaged: " << why;
            EXPECT_GE(after->pieces, pieces) << "the counter went back";
            pieces = after->pieces;
        }
        // The record holds the counter's pieces. Its writes follow the journal's by a commit (a
        // millisecond or so, off the tick): a kill in between leaves that piece out of the record
        // only, so it may fall behind by one piece a kill, never run ahead.
        std::int64_t recorded = 0;
        const std::string damage = RecordDamage(recordPath, recorded, interruptedRuns);
        ASSERT_EQ(damage, "");
        EXPECT_LE(recorded, pieces);
        EXPECT_GE(recorded, pieces - attempt);
        lostByKills = pieces - recorded;
        // A piece is counted once its last command was answered: never more pieces than
        // last commands heard.
        const QStringList heard = CommandsHeard(simulator.Trace(), 0);
        EXPECT_LE(pieces, heard.filter(QRegularExpression(QStringLiteral("^M2="))).size());

        if (interrupted) {
            const int piece = int(before->position->passesDone) + 1;
            EXPECT_TRUE(said.isEmpty() ||
                        said.contains(QStringLiteral("prerusen u kusu %1 z 6").arg(piece)))
                << Str(said);
            offers += said.contains(QStringLiteral("OFFER"));
        }
        // What this window sent is the start of what the dry run sends for the same case.
        const QStringList sent = CommandsHeard(simulator.Trace(), traceFrom);
        EXPECT_EQ(Str(sent), Str(expected.mid(0, sent.size())));
        continuationsCompared += interrupted && !sent.isEmpty();
    }
    RecordProperty("offers", offers);
    RecordProperty("continuations_compared", continuationsCompared);
    std::printf(
        "killed batch: %d offers, %d continuations compared, %lld pieces, %lld not in the record\n",
        offers, continuationsCompared, static_cast<long long>(pieces),
        static_cast<long long>(lostByKills));
    EXPECT_GT(offers, 0);
    EXPECT_GT(continuationsCompared, 0);
    EXPECT_GT(pieces, 0);
    EXPECT_GT(interruptedRuns, 0);
}

}  // namespace
}  // namespace tarkelo::testing
