// The production record as the window keeps it: a run against tarkelo-sim leaves one row that
// says how it ended, with its job, parameters, pieces and link losses.
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>
#include <functional>
#include <optional>
#include <sstream>

#include "record/record_store.h"
#include "record/report.h"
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

// A batch of ten whose window is killed once, or twice, and continued each time (Enter in the
// question, then "Pauza"): every continued row names the job, plans what was left and is linked to
// the row before it, and the report counts the batch once, with its plan once and its pieces
// summed.
TEST(ProductionRecord, ABatchContinuedAfterKillsIsOneBatchInTheReport) {
    for (const int kills : {1, 2}) {
        SCOPED_TRACE(kills);
        SimulatedMachine machine;
        ASSERT_TRUE(machine.Open(kPieces));
        Click(machine.Button("Button4"));
        for (int kill = 1; kill <= kills; ++kill) {
            ASSERT_TRUE(
                WaitFor([&] { return machine.form->Engine().Pieces().Get() >= 3 * kill; }, 20000));
            OnNextModal<QMessageBox>(
                [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Return); });
            ASSERT_TRUE(machine.ShowAgain());  // the window gone without closing, as a kill
            // Held until "Pauza", once the motors answer.
            ASSERT_TRUE(WaitFor([&] { return machine.form->ComPort().Connected(); }, 10000));
            ASSERT_TRUE(machine.TicksGoOn(2));
            ASSERT_TRUE(machine.form->Adapter().PauseEnabled());
            Click(machine.Button("Button5"));
        }
        ASSERT_TRUE(WaitFor([&] { return machine.Finished(); }, 30000));
        machine.form.reset();

        const std::vector<RunRow> runs = RecordedRuns(machine.folder);  // newest first
        ASSERT_EQ(runs.size(), std::size_t(kills + 1));
        std::int64_t left = 10;
        for (std::size_t i = runs.size(); i-- > 0;) {
            const RunRow& run = runs[i];
            SCOPED_TRACE(run.id);
            EXPECT_EQ(run.jobFile, machine.folder.File("job.txt"));
            EXPECT_EQ(run.piecesPlanned, left);
            EXPECT_EQ(run.continues,
                      i + 1 < runs.size() ? std::optional(runs[i + 1].id) : std::nullopt);
            left -= run.piecesMade;
        }
        EXPECT_EQ(left, 0);

        ReportRequest request;
        request.recordPath = machine.folder.File("Vyroba.sqlite");
        const Result<std::string> read = RunReport(request);
        ASSERT_TRUE(read) << read.error();
        const std::string& report = *read;
        const std::size_t total = report.find("\nCelkem ");
        ASSERT_NE(total, std::string::npos) << report;
        std::istringstream line(report.substr(total + 1));
        std::string name, batches, made, planned;
        line >> name >> batches >> made >> planned;
        EXPECT_EQ((std::vector<std::string>{batches, made, planned}),
                  (std::vector<std::string>{"1", "10", "10"}))
            << report;
    }
}

// A job without a loop end makes no piece, whatever count Edit2 holds: its run, stopped, plans
// nothing.
TEST(ProductionRecord, AnEmptyJobRecordsNoPlan) {
    SimulatedMachine machine;
    ASSERT_TRUE(machine.Open());
    machine.form->findChild<QLineEdit*>(QStringLiteral("Edit2"))->setText(QStringLiteral("-3"));
    Click(machine.Button("Button4"));
    ASSERT_FALSE(machine.form->Adapter().StartEnabled());  // it runs until STOP
    ASSERT_TRUE(machine.TicksGoOn(2));
    Click(machine.Button("Button7"));
    machine.form.reset();
    const std::vector<RunRow> runs = RecordedRuns(machine.folder);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].ending, RunEnding::Stopped);
    EXPECT_EQ(runs[0].piecesPlanned, std::nullopt);
    EXPECT_EQ(runs[0].piecesMade, 0);
}

}  // namespace
}  // namespace tarkelo::testing
