// The production record as the window keeps it: a run against tarkelo-sim leaves one row that
// says how it ended, with its job, parameters, pieces and link losses.
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>
#include <functional>

#include "record/record_store.h"
#include "record/run_recorder.h"
#include "run/run_engine.h"
#include "window_fixture.h"

namespace tarkelo::testing {
namespace {

// Ten pieces of one command each, after a first command.
const QByteArray kPieces = "M1=a*\r\nLOOP\r\nM2=d*\r\nENDL\r\n";

std::vector<RunRow> RecordedRuns(const TempDir& folder) {
    RecordDatabase db;
    EXPECT_TRUE(db.Open(folder.File("Vyroba.sqlite"), RecordDatabase::Mode::Read)) << db.Error();
    return db.IsOpen() ? ReadRuns(db.Db()) : std::vector<RunRow>{};
}

std::vector<std::int64_t> RecordedPieceTimes(const TempDir& folder, std::int64_t run) {
    RecordDatabase db;
    EXPECT_TRUE(db.Open(folder.File("Vyroba.sqlite"), RecordDatabase::Mode::Read)) << db.Error();
    return db.IsOpen() ? ReadPieceTimes(db.Db(), run) : std::vector<std::int64_t>{};
}

TEST(ProductionRecord, EachWayARunEndsLeavesItsRow) {
    struct Case {
        const char* what;
        std::function<void(SimulatedMachine&)> end;
        RunEnding ending;
        int linkLosses;
    };
    auto afterAPiece = [](SimulatedMachine& m) {
        ASSERT_TRUE(WaitFor([&] { return m.form->Engine().Pieces().Get() >= 1; }, 20000));
    };
    const Case cases[] = {
        {"Hotovo",
         [](SimulatedMachine& m) { ASSERT_TRUE(WaitFor([&] { return m.Finished(); }, 30000)); },
         RunEnding::Finished, 0},
        {"STOP",
         [&](SimulatedMachine& m) {
             afterAPiece(m);
             Click(m.Button("Button7"));
         },
         RunEnding::Stopped, 0},
        {"the window closed",
         [&](SimulatedMachine& m) {
             afterAPiece(m);
             m.form->close();
         },
         RunEnding::Closed, 0},
        {"the controller unplugged, then the window closed",
         [&](SimulatedMachine& m) {
             afterAPiece(m);
             // A write that fails on the lost port shows its box; the operator answers it.
             OnNextModal<QMessageBox>([](QMessageBox& box) { box.accept(); });
             ASSERT_TRUE(m.simulator->Stop());
             ASSERT_TRUE(WaitFor([&] { return !m.form->ComPort().Connected(); }, 20000));
             m.form->close();
             CancelModalHandlers();
         },
         RunEnding::LinkLost, 1},
        {"the window gone without closing, as a crash leaves it, and started again",
         [&](SimulatedMachine& m) {
             afterAPiece(m);
             // The new window offers to go on with the run; the operator declines.
             OnNextModal<QMessageBox>([](QMessageBox& box) { box.reject(); });
             ASSERT_TRUE(m.ShowAgain());
             // Its record marked the run interrupted before anything else.
             m.form->Recorder()->Flush();
         },
         RunEnding::Interrupted, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SimulatedMachine machine;
        ASSERT_TRUE(machine.Open(kPieces));
        Click(machine.Button("Button4"));
        const std::string fingerprint = machine.form->Engine().Position().jobFingerprint;
        c.end(machine);
        const std::int64_t pieces = machine.form->Engine().Pieces().Get();
        machine.form.reset();  // the recorder writes what it has queued as the window goes

        const std::vector<RunRow> runs = RecordedRuns(machine.folder);
        ASSERT_EQ(runs.size(), 1u);
        const RunRow& run = runs[0];
        EXPECT_EQ(run.ending, c.ending) << EndingText(run.ending);
        EXPECT_EQ(run.piecesMade, pieces);
        EXPECT_GE(run.piecesMade, 1);
        EXPECT_EQ(run.piecesPlanned, 10);
        EXPECT_EQ(run.linkLosses, c.linkLosses);
        EXPECT_EQ(run.jobFile, machine.folder.File("job.txt"));
        EXPECT_EQ(run.jobHash, fingerprint);
        EXPECT_EQ(run.intervalMs, 20);
        EXPECT_EQ(run.parameters.at(0), (std::pair<std::string, std::string>{"Cyklu", "10"}));
        ASSERT_TRUE(run.endedMs);
        EXPECT_GE(*run.endedMs, run.startedMs);
        const std::vector<std::int64_t> times = RecordedPieceTimes(machine.folder, run.id);
        EXPECT_EQ(std::int64_t(times.size()), run.piecesMade);
        EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
    }
}

// A record that cannot be opened is said once in the status line; the run goes on to the end.
TEST(ProductionRecord, ARecordThatCannotBeOpenedNeverStopsARun) {
    SimulatedMachine machine;
    machine.folder.Write(QStringLiteral("Vyroba.sqlite"), QByteArray(8192, 'x'));
    ASSERT_TRUE(machine.Open(kPieces));
    machine.form->Recorder()->Flush();
    machine.form->UpdateStatus();
    const QString status = machine.form->StatusBar().StatusLabel()->PlainText();
    EXPECT_TRUE(status.contains(QStringLiteral("Zaznam vyroby ") +
                                machine.folder.Path(QStringLiteral("Vyroba.sqlite"))))
        << Str(status);
    Click(machine.Button("Button4"));
    ASSERT_TRUE(WaitFor([&] { return machine.Finished(); }, 30000));
    EXPECT_EQ(machine.form->Engine().Pieces().Get(), 10);
    EXPECT_EQ(machine.folder.Read(QStringLiteral("Vyroba.sqlite")), QByteArray(8192, 'x'));
}

}  // namespace
}  // namespace tarkelo::testing
