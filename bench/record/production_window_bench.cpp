// Opening the production window on a year of records: 250 shifts (the weekdays of a year) of
// 2,000 pieces each, four runs of 500 pieces a shift, 500,000 pieces in all, written through the
// record's own writer. Measured on Qt's offscreen platform:
//   BM_OpenProductionWindow  the window made, read from the file, filled and painted once
//   BM_OpeningTickGap        the longest the window's thread is held while the window opens
//                            (counter longest_gap_ms), as a tick of the main form sees it
//   BM_ReadYearOfRuns        the runs alone, read back with their parameters
//   BM_LastShiftPerHour      the last shift's pieces per hour alone
// Usage: production_window_bench [--shifts N] [--benchmark_* options]
//   N: the record's size in shifts (default 250, a year); a smaller record makes a quick run.
//   The window's opening runs for at least 3 s unless --benchmark_min_time says otherwise.
// The record is written once per process into a temporary folder (about 30 s on a disk; the
// writer's per-piece sync is turned off for the setup only, as the figures are of reading).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "production/production_window.h"
#include "record/production_query.h"
#include "record/record_database.h"
#include "record/record_store.h"
#include "temp_dir.h"

namespace {

constexpr int kShifts = 250;
int shifts = kShifts;  // --shifts
constexpr int kRunsPerShift = 4;
constexpr int kPiecesPerRun = 500;
constexpr std::int64_t kSecond = 1000;
constexpr std::int64_t kDay = 24 * 3600 * kSecond;

// The record of the year up to today: a shift starts at 06:00 each weekday and makes a piece every
// 14 s; the runs change job in turn among five job files.
std::string YearOfRecords() {
    static tarkelo::testing::TempDir folder;
    static const std::string path = [] {
        const std::string file = folder.File("Vyroba.sqlite");
        tarkelo::RecordStore store;
        if (!store.Open(file)) {
            std::fprintf(stderr, "production_window_bench: %s\n", store.Error().c_str());
            std::exit(1);
        }
        QSqlQuery(store.Db()).exec(QStringLiteral("PRAGMA synchronous=OFF"));
        const std::int64_t today = QDateTime::currentMSecsSinceEpoch() / kDay * kDay;
        std::int64_t day = today - 365 * kDay;
        for (int shift = 0; shift < shifts; day += kDay) {
            const int weekday = int((day / kDay + 3) % 7);  // 1970-01-01 was a Thursday: 0 Monday
            if (weekday >= 5)
                continue;
            std::int64_t time = day + 6 * 3600 * kSecond;
            for (int r = 0; r < kRunsPerShift; ++r) {
                tarkelo::RunRow row;
                row.startedMs = time;
                row.jobFile = "/dilna/zakazka_" + std::to_string((shift + r) % 5) + ".txt";
                row.jobHash = "0011223344556677";
                row.parameters = {{"Cyklu", "500"}, {"a", "100"}, {"b", "80"}, {"delka", "12,5"},
                                  {"K1", "1,33"},   {"e", "2"},   {"f", "3"}};
                row.intervalMs = 20;
                row.piecesPlanned = kPiecesPerRun;
                const auto id = store.BeginRun(row);
                for (int n = 1; id && n <= kPiecesPerRun; ++n) {
                    time += 14 * kSecond;
                    store.AddPiece(*id, n, time);
                }
                if (!id) {
                    std::fprintf(stderr, "production_window_bench: %s\n", store.Error().c_str());
                    std::exit(1);
                }
                row.id = *id;
                row.endedMs = time;
                row.ending = tarkelo::RunEnding::Finished;
                row.piecesMade = kPiecesPerRun;
                row.pausedMs = 45 * kSecond;
                store.UpdateRun(row);
            }
            ++shift;
        }
        return file;
    }();
    return path;
}

void BM_OpenProductionWindow(benchmark::State& state) {
    const std::string record = YearOfRecords();
    std::int64_t rows = 0;
    for (auto _ : state) {
        tarkelo::ProductionWindow window(record, tarkelo::NumberFormat{','});
        window.show();
        window.repaint();
        QApplication::processEvents();
        rows = window.RunsTable()->rowCount();
    }
    state.counters["runs"] = double(rows);
}

// Records the longest time between two of its firings: a 1 ms timer that stands for the tick.
class GapWatch {
  public:
    GapWatch() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 now = clock_.nsecsElapsed();
            if (last_ >= 0)
                longest_ = std::max(longest_, now - last_);
            last_ = now;
        });
        clock_.start();
        timer_.start();
    }
    double LongestMs() const { return double(longest_) / 1e6; }

  private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = -1;
    qint64 longest_ = 0;
};

// Quits `loop` once `widget` has been painted and some more events have run.
class PaintedThenQuit : public QObject {
  public:
    explicit PaintedThenQuit(QEventLoop& loop) : loop_(loop) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && !painted_) {
            painted_ = true;
            QTimer::singleShot(50, &loop_, [this] { loop_.quit(); });
        }
        return false;
    }

  private:
    QEventLoop& loop_;
    bool painted_ = false;
};

// The window opened as the main form opens it, in one call from the event loop (Ctrl+P, the piece
// counter's menu), with the loop then running on until it is drawn: the longest gap between two
// firings of a 1 ms timer is the longest a tick would wait.
void BM_OpeningTickGap(benchmark::State& state) {
    const std::string record = YearOfRecords();
    double longestMs = 0;
    for (auto _ : state) {
        QEventLoop loop;
        PaintedThenQuit quit(loop);
        std::unique_ptr<tarkelo::ProductionWindow> window;
        GapWatch gaps;
        QTimer::singleShot(5, [&] {
            window =
                std::make_unique<tarkelo::ProductionWindow>(record, tarkelo::NumberFormat{','});
            window->RunsTable()->viewport()->installEventFilter(&quit);
            window->show();
        });
        QTimer::singleShot(5000, &loop, [&] { loop.quit(); });  // never drawn: no figure hangs
        loop.exec();
        longestMs = std::max(longestMs, gaps.LongestMs());
    }
    state.counters["longest_gap_ms"] = longestMs;
}

void BM_ReadYearOfRuns(benchmark::State& state) {
    const std::string record = YearOfRecords();
    tarkelo::RecordDatabase database;
    database.Open(record, tarkelo::RecordDatabase::Mode::Read);
    for (auto _ : state) {
        tarkelo::ProductionQuery query(database.Db());
        benchmark::DoNotOptimize(query.Runs());
    }
}

void BM_LastShiftPerHour(benchmark::State& state) {
    const std::string record = YearOfRecords();
    tarkelo::RecordDatabase database;
    database.Open(record, tarkelo::RecordDatabase::Mode::Read);
    std::int64_t hours = 0;
    for (auto _ : state) {
        tarkelo::ProductionQuery query(database.Db());
        hours = std::int64_t(tarkelo::PiecesPerHour(query.LastShiftPieceTimes()).size());
    }
    state.counters["hours"] = double(hours);
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Our own option is taken out before the library reads the rest; a minimum time given on the
    // command line is the library's to apply to every benchmark, the window's 3 s included.
    bool minTimeGiven = false;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--shifts" && i + 1 < argc) {
            shifts = std::max(1, std::atoi(argv[++i]));
            continue;
        }
        minTimeGiven = minTimeGiven || argument.rfind("--benchmark_min_time", 0) == 0;
        argv[kept++] = argv[i];
    }
    argc = kept;
    argv[argc] = nullptr;

    QApplication application(argc, argv);
    // Registered here, in this order, so that the window's minimum time can yield to the
    // command line's.
    auto* opening = benchmark::RegisterBenchmark("BM_OpenProductionWindow", BM_OpenProductionWindow)
                        ->Unit(benchmark::kMillisecond)
                        ->UseRealTime();
    if (!minTimeGiven)
        opening->MinTime(3.0);
    benchmark::RegisterBenchmark("BM_OpeningTickGap", BM_OpeningTickGap)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(10);
    benchmark::RegisterBenchmark("BM_ReadYearOfRuns", BM_ReadYearOfRuns)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("BM_LastShiftPerHour", BM_LastShiftPerHour)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
