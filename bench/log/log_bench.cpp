// The communication log under load, with the list view up (offscreen):
//   - appends mixed lines (commands, polls, received chunks with CR LF) and reports lines per
//     second, resident memory per line and the time to clear the full log;
//   - runs a 10 ms precise tick that logs a poll and a reply per tick (200 lines a second) into
//     the already full log, against the same tick with "Ukaz komunikaci" off, and reports the
//     tick jitter of both.
// Usage: log_bench [--lines N] [--full] [--jitter-seconds S] [--budget-mib M]
//   default 1,000,000 lines and 10 s of ticks with the log off and 10 s with it on; --full appends
//   10,000,000 lines;
//   --budget-mib lowers the log's byte budget to watch it drop its oldest lines under load.
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "log/communication_log.h"
#include "log/log_view.h"
#include "quantile.h"

namespace {

using tarkelo::CommunicationLog;
using tarkelo::LogListView;

double ResidentMiB() {
    std::ifstream statm("/proc/self/statm");
    long size = 0;
    long resident = 0;
    statm >> size >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) /
           (1024.0 * 1024.0);
}

// The traffic of a busy run: a command now and then, each poll followed by its reply, some
// replies split over two receive events.
class Traffic {
  public:
    void Next(CommunicationLog& log) {
        const int motor = static_cast<int>(step_ % 3) + 1;
        const std::string m = std::to_string(motor);
        switch (step_ % 8) {
            case 0:
                log.LogCommand("M" + m + "=" + std::to_string(step_ % 10000) + "*");
                break;
            case 1:
            case 3:
            case 5:
                log.LogPoll("M" + m + "?*");
                break;
            case 2:
            case 4:
                log.LogReceived("M" + m + "=OK*\r\n");
                break;
            case 6:
                log.LogReceived("M" + m + "=BU");
                break;
            case 7:
                log.LogReceived("SY*\r\n");
                break;
        }
        ++step_;
    }

  private:
    unsigned long step_ = 0;
};

double ThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Tick intervals measured against the 10 ms period, and the UI thread's processor time.
struct TickRecord {
    std::vector<double> deviationsMs;  // |interval - 10 ms| of each tick
    double cpuSeconds = 0;
    std::size_t ticks = 0;

    double Mean() const {
        double sum = 0;
        for (double d : deviationsMs) sum += d;
        return deviationsMs.empty() ? 0 : sum / static_cast<double>(deviationsMs.size());
    }
    double Quantile(double q) const { return tarkelo::bench::Quantile(deviationsMs, q); }
    double CpuMicrosPerTick() const { return ticks == 0 ? 0 : cpuSeconds * 1e6 / ticks; }
};

// Runs a 10 ms precise timer for `seconds`; each tick logs a poll and its reply (which the log
// keeps or not, by its switch).
void RecordTicks(CommunicationLog& log, double seconds, TickRecord& record) {
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(10);
    QElapsedTimer clock;
    qint64 last = -1;
    int motor = 1;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (last >= 0)
            record.deviationsMs.push_back(std::abs((now - last) / 1e6 - 10.0));
        last = now;
        ++record.ticks;
        motor = motor % 3 + 1;
        const std::string m = std::to_string(motor);
        log.LogPoll("M" + m + "?*");
        log.LogReceived("M" + m + "=OK*\r\n");
    });
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(seconds * 1000), &loop, &QEventLoop::quit);
    const double cpuBefore = ThreadCpuSeconds();
    clock.start();
    tick.start();
    loop.exec();
    tick.stop();
    QApplication::processEvents();  // the work the last ticks left behind counts too
    record.cpuSeconds += ThreadCpuSeconds() - cpuBefore;
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    std::size_t lines = 1'000'000;
    double jitterSeconds = 10;
    std::size_t budgetMiB = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--full") == 0) {
            lines = 10'000'000;
        } else if (std::strcmp(argv[i], "--lines") == 0 && i + 1 < argc) {
            lines = std::strtoull(argv[++i], nullptr, 10);
        } else if (std::strcmp(argv[i], "--jitter-seconds") == 0 && i + 1 < argc) {
            jitterSeconds = std::strtod(argv[++i], nullptr);
        } else if (std::strcmp(argv[i], "--budget-mib") == 0 && i + 1 < argc) {
            budgetMiB = std::strtoull(argv[++i], nullptr, 10);
        } else {
            std::fprintf(stderr, "usage: %s [--lines N] [--full] [--jitter-seconds S]\n", argv[0]);
            return 2;
        }
    }

    QApplication app(argc, argv);
    bool showTraffic = true;
    CommunicationLog log([&] { return showTraffic; }, [] { return false; });
    if (budgetMiB > 0)
        log.SetByteBudget(budgetMiB << 20);
    LogListView view;
    view.setModel(&log);
    view.resize(209, 365);
    view.show();
    QApplication::processEvents();
    const double residentBefore = ResidentMiB();

    // Appending, with the event loop let run after every 200 lines (a second of the fastest
    // traffic), so the view keeps up as it would on screen.
    Traffic traffic;
    QElapsedTimer clock;
    clock.start();
    for (std::size_t i = 0; i < lines; ++i) {
        traffic.Next(log);
        if (i % 200 == 199)
            QApplication::processEvents();
    }
    QApplication::processEvents();
    const double appendSeconds = clock.nsecsElapsed() / 1e9;
    const double residentAfter = ResidentMiB();
    const std::size_t kept = log.LineCount();

    std::printf("lines appended:        %zu (kept %zu, dropped %zu, budget %zu MiB)\n", lines, kept,
                log.DroppedLines(), log.ByteBudget() >> 20);
    std::printf("append rate:           %.0f lines/s (%.1f s)\n", lines / appendSeconds,
                appendSeconds);
    std::printf("resident memory:       %.1f MiB -> %.1f MiB, %.1f bytes per kept line\n",
                residentBefore, residentAfter,
                (residentAfter - residentBefore) * 1024 * 1024 / static_cast<double>(kept));
    std::printf("log storage:           %.1f bytes per kept line\n",
                static_cast<double>(log.HeldBytes()) / static_cast<double>(kept));

    // The tick while the full log grows, against the tick with the log off; short rounds,
    // interleaved, so that a change in the machine's load falls on both alike.
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    constexpr int kRounds = 20;
    TickRecord off;
    TickRecord on;
    for (int round = 0; round < kRounds; ++round) {
        for (bool logging : {false, true}) {
            showTraffic = logging;
            RecordTicks(log, jitterSeconds / kRounds, logging ? on : off);
        }
    }
    std::printf(
        "tick jitter, log off:  |interval - 10 ms| mean %.3f, median %.3f, p99 %.3f ms; "
        "UI thread %.1f us CPU per tick (%zu ticks)\n",
        off.Mean(), off.Quantile(0.5), off.Quantile(0.99), off.CpuMicrosPerTick(), off.ticks);
    std::printf(
        "tick jitter, log on:   |interval - 10 ms| mean %.3f, median %.3f, p99 %.3f ms; "
        "UI thread %.1f us CPU per tick (%zu ticks, log at %zu lines)\n",
        on.Mean(), on.Quantile(0.5), on.Quantile(0.99), on.CpuMicrosPerTick(), on.ticks,
        log.LineCount());
    std::printf("jitter ratio on/off:   mean %.3f, median %.3f\n", on.Mean() / off.Mean(),
                on.Quantile(0.5) / off.Quantile(0.5));

    const std::size_t beforeClear = log.LineCount();
    clock.restart();
    log.Clear();
    QApplication::processEvents();
    std::printf("clear:                 %.1f ms for %zu lines, resident %.1f MiB after\n",
                clock.nsecsElapsed() / 1e6, beforeClear, ResidentMiB());
    return 0;
}
