// The stores a run keeps beside the settings file, failing during a run against tarkelo-sim: each
// failure is said in red with the system's reason, a journal that cannot be written holds the run
// once, the counter is never behind at the next start, and the production record loses nothing to
// a lock another process holds nor to a damaged file.
#include <QMessageBox>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "record/record_database.h"
#include "record/record_store.h"
#include "record/run_recorder.h"
#include "run/run_engine.h"
#include "store_checks.h"
#include "test_seed.h"
#include "window_fixture.h"

namespace tarkelo::testing {
namespace {

namespace fs = std::filesystem;

// Ten pieces of one command each, after a first command.
const QByteArray kTenPieces = "M1=a*\r\nLOOP\r\nM2=d*\r\nENDL\r\n";

// A journal whose folder and file turn read-only during a run holds the run once; "Pauza" goes on
// to the end without it, and the next window's counter is not behind what was made.
TEST(StoreFailures, AJournalThatCannotBeWrittenHoldsTheRunOnceAndTheCounterNeverGoesBack) {
    if (!PermissionsApply())
        GTEST_SKIP() << "a read-only folder binds only a user other than root";
    SimulatedMachine m;
    ASSERT_TRUE(m.Open(kTenPieces));
    Click(m.Button("Button4"));
    ASSERT_TRUE(WaitFor([&] { return m.form->Engine().Pieces().Get() >= 2; }, 20000));
    // Neither replaced in the folder nor written in place.
    const std::string journal = m.folder.File("Setup.ini.beh");
    fs::permissions(journal, fs::perms(0444));
    fs::permissions(m.folder.Path(), fs::perms(0555));
    ASSERT_TRUE(
        WaitFor([&] { return m.form->Engine().State().Held == HoldReason::JournalFailed; }, 20000));
    const qsizetype commandsHeld = m.Commands().size();
    const QString status = StatusText(m);
    EXPECT_TRUE(status.contains(QStringLiteral("Zurnal behu nelze zapsat: ") +
                                m.folder.Path(QStringLiteral("Setup.ini.beh")) +
                                QStringLiteral(": Permission denied")))
        << Str(status);
    EXPECT_TRUE(status.contains(QString::fromLatin1(HoldText(HoldReason::JournalFailed))))
        << Str(status);
    ASSERT_TRUE(m.TicksGoOn());
    EXPECT_EQ(m.Commands().size(), commandsHeld);  // nothing sent while held

    Click(m.Button("Button5"));  // "Pauza": on without a journal, not held for it again
    ASSERT_TRUE(WaitFor([&] { return m.Finished(); }, 30000));
    EXPECT_EQ(m.form->Engine().State().Held, HoldReason::None);
    EXPECT_EQ(m.form->Engine().Pieces().Get(), 10);
    m.form->Recorder()->Flush();
    EXPECT_EQ(PiecesOfLatestRun(m.folder.File("Vyroba.sqlite")).size(), 10u);

    // Gone as a crash leaves it: the journal still says the run goes at its second or third piece.
    fs::permissions(m.folder.Path(), fs::perms(0755));
    fs::permissions(journal, fs::perms(0644));
    QString question;
    OnNextModal<QMessageBox>([&](QMessageBox& box) {
        question = box.text();
        box.reject();
    });
    ASSERT_TRUE(m.ShowAgain());
    ASSERT_TRUE(WaitFor([&] { return !question.isEmpty(); }, 20000));
    EXPECT_EQ(m.form->Engine().Pieces().Get(), 10);
    EXPECT_TRUE(question.contains(QStringLiteral("pocet muze byt nizsi")) &&
                question.contains(QStringLiteral("zaznam vyroby zna 10 kusu")))
        << Str(question);
}

// Another process holds the record locked for 5 s in the middle of a run: the pieces made
// meanwhile wait and are all written once it lets go.
TEST(StoreFailures, ARecordLockedByAnotherProcessLosesNoPiece) {
    SimulatedMachine m;
    ASSERT_TRUE(m.Open(kTenPieces));
    const std::string record = m.folder.File("Vyroba.sqlite");
    Click(m.Button("Button4"));
    ASSERT_TRUE(WaitFor([&] { return PiecesOfLatestRun(record).size() >= 1; }, 20000));

    std::atomic<bool> locked{false};
    std::atomic<bool> lockFailed{false};
    std::thread holder([&] {
        const QString name = QStringLiteral("tarkelo-test-lock");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(QString::fromStdString(record));
            QSqlQuery query(db);
            if (!db.open() || !query.exec(QStringLiteral("BEGIN EXCLUSIVE"))) {
                lockFailed = true;
            } else {
                locked = true;
                std::this_thread::sleep_for(std::chrono::seconds(5));
                query.exec(QStringLiteral("COMMIT"));
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    });
    ASSERT_TRUE(WaitFor([&] { return locked || lockFailed; }, 20000));
    EXPECT_FALSE(lockFailed);
    ASSERT_TRUE(WaitFor([&] { return m.Finished(); }, 30000));
    holder.join();
    m.form->Recorder()->Flush();
    EXPECT_EQ(PiecesOfLatestRun(record).size(), 10u);
    m.form.reset();
    RecordDatabase db;
    ASSERT_TRUE(db.Open(record, RecordDatabase::Mode::Read)) << db.Error();
    const std::vector<RunRow> runs = ReadRuns(db.Db());
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].piecesMade, 10);
    EXPECT_EQ(runs[0].ending, RunEnding::Finished);
}

// A record with one page scrambled is found at opening, said, set aside whole under a dated name,
// and a new one keeps the next run.
TEST(StoreFailures, ADamagedRecordIsSetAsideAndANewOneBegun) {
    SimulatedMachine m;
    const std::string record = m.folder.File("Vyroba.sqlite");
    {
        RecordStore store;
        ASSERT_TRUE(store.Open(record)) << store.Error();
        for (int run = 0; run < 40; ++run) {
            RunRow row;
            row.startedMs = 1'000 * run;
            row.jobFile = std::string(200, 'j');
            const std::optional<std::int64_t> id = store.BeginRun(row);
            ASSERT_TRUE(id);
            for (int piece = 1; piece <= 5; ++piece)
                ASSERT_TRUE(store.AddPiece(*id, piece, row.startedMs + piece));
        }
    }
    // A page of the runs' table, past the schema's first page, overwritten with seeded noise.
    std::string bytes = ReadBytes(record);
    constexpr std::size_t kPage = 4096;
    ASSERT_GE(bytes.size(), 4 * kPage);
    std::mt19937 noise(TestSeed());
    for (std::size_t i = 2 * kPage; i < 3 * kPage; ++i) bytes[i] = static_cast<char>(noise());
    WriteBytes(record, bytes);

    ASSERT_TRUE(m.Open(kTenPieces));
    m.form->Recorder()->Flush();
    std::vector<fs::path> aside;
    for (const auto& entry : fs::directory_iterator(m.folder.Path()))
        if (entry.path().filename().string().starts_with("Vyroba.sqlite.poskozeny-"))
            aside.push_back(entry.path());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(aside[0].filename().string().size(), std::string("Vyroba.sqlite.poskozeny-").size() +
                                                       std::string("YYYYMMDD-HHMMSS").size());
    EXPECT_EQ(ReadBytes(aside[0].string()), bytes);
    const QString status = StatusText(m);
    EXPECT_TRUE(status.contains(QStringLiteral("zaznam je poskozeny")) &&
                status.contains(QString::fromStdString(aside[0].string())))
        << Str(status);

    Click(m.Button("Button4"));
    ASSERT_TRUE(WaitFor([&] { return m.Finished(); }, 30000));
    m.form.reset();
    RecordDatabase db;
    ASSERT_TRUE(db.Open(record, RecordDatabase::Mode::Read)) << db.Error();
    const std::vector<RunRow> runs = ReadRuns(db.Db());
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].piecesMade, 10);
}

}  // namespace
}  // namespace tarkelo::testing
