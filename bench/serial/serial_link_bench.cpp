// Runs a job through the real sequencer, the protocol and TComPort against tarkelo-sim on a
// pseudo-terminal, in real time, and measures the tick period, its jitter, the time from a
// reply's last byte leaving the simulator to the motor state changing, and the CPU time used.
//
//   serial_link_bench [--lines N] [--interval MS] [--sim PATH]
//
// Defaults: 1000 lines, 10 ms. Both processes read the same monotonic clock, so the simulator's
// trace gives the moment each reply was written.

#include <sys/resource.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "link/traffic_log.h"
#include "port/com_port.h"
#include "quantile.h"
#include "run/run_engine.h"
#include "tools/dryrun/dry_run_controls.h"
#include "tools/sim/sim_launcher.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point t) {
    return std::chrono::duration<double>(t.time_since_epoch()).count();
}

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// User and system time of another process, from /proc.
double ProcessCpuSeconds(qint64 pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto end = text.rfind(')');
    if (end == std::string::npos) {
        return 0;
    }
    std::istringstream fields(text.substr(end + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14 || i == 15) {
            ticks += std::stod(field);
        }
    }
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double Mean(const std::vector<double>& values) {
    return values.empty() ? 0
                          : std::accumulate(values.begin(), values.end(), 0.0) /
                                static_cast<double>(values.size());
}

// The moment of every reply frame the simulator wrote: one TX line per reply, "*" in it.
std::vector<double> ReplyTimes(const std::string& tracePath) {
    std::ifstream trace(tracePath);
    std::vector<double> times;
    std::string line;
    while (std::getline(trace, line)) {
        const auto at = line.find(" TX ");
        if (at == std::string::npos) {
            continue;
        }
        const double t = std::stod(line.substr(0, at));
        const auto frames = std::count(line.begin() + static_cast<long>(at), line.end(), '*');
        times.insert(times.end(), static_cast<std::size_t>(frames), t);
    }
    return times;
}

// Counts the reply frames in each received chunk.
class FrameCounter : public tarkelo::TrafficLog {
  public:
    void LogReceived(std::string_view chunk) override {
        lastChunkFrames = static_cast<int>(std::count(chunk.begin(), chunk.end(), '*'));
    }
    int lastChunkFrames = 0;
};

struct Options {
    int lines = 1000;
    int interval = 10;
    std::string sim;  // empty: the tarkelo-sim built with this tree
};

Options ParseArguments(int argc, char** argv) {
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--lines") == 0) {
            options.lines = std::max(1, std::atoi(argv[i + 1]));
        } else if (std::strcmp(argv[i], "--interval") == 0) {
            options.interval = std::max(1, std::atoi(argv[i + 1]));
        } else if (std::strcmp(argv[i], "--sim") == 0) {
            options.sim = argv[i + 1];
        }
    }
    return options;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const Options options = ParseArguments(argc, argv);
    QTemporaryDir dir;
    const std::string link = dir.filePath("sim").toStdString();
    const std::string tracePath = dir.filePath("trace.txt").toStdString();

    tarkelo::SimulatorProcess sim(link, {}, tracePath, QString::fromStdString(options.sim));
    if (const std::string failure = sim.Start(); !failure.empty()) {
        std::fprintf(stderr, "%s\n", failure.c_str());
        return 1;
    }

    using namespace tarkelo;
    TComPort port;
    port.SetPort("COM" + link);
    port.Open();

    dryrun::DryRunControls controls;
    std::string job;
    for (int i = 0; i < options.lines; ++i) {
        // Appended piece by piece: GCC 12 at -O3 warns (-Wrestrict) on "M" + a temporary.
        job += 'M';
        job += std::to_string(i % 3 + 1);
        job += '=';
        job += std::to_string(100 + i);
        job += "*\r\n";
    }
    controls.SetEditorText(job);
    FrameCounter log;
    RunEngine engine(controls, port, log, NumberFormat{}, [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    });
    controls.onProcessWaitingEvents = [] { QCoreApplication::processEvents(); };

    std::vector<double> stateChanges;
    port.OnRxChar = [&](TComPort&, int count) {
        engine.BytesArrived(count);
        const double now = Seconds(Clock::now());
        stateChanges.insert(stateChanges.end(), static_cast<std::size_t>(log.lastChunkFrames), now);
    };

    std::vector<double> tickTimes;
    tickTimes.reserve(static_cast<std::size_t>(options.lines) * 8);
    bool inTick = false;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(options.interval);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        // A tick that falls due while the tick lets events run is merged into it.
        if (inTick) {
            return;
        }
        inTick = true;
        tickTimes.push_back(Seconds(Clock::now()));
        engine.Tick();
        inTick = false;
        if (controls.StartEnabled()) {
            app.quit();
        }
    });

    engine.Start();
    const double cpuStart = CpuSeconds();
    const double simCpuStart = ProcessCpuSeconds(sim.ProcessId());
    const auto wallStart = Clock::now();
    tick.start();
    app.exec();
    const double wall = std::chrono::duration<double>(Clock::now() - wallStart).count();
    const double cpu = CpuSeconds() - cpuStart;
    const double simCpu = ProcessCpuSeconds(sim.ProcessId()) - simCpuStart;
    port.Close();
    sim.Stop();

    std::vector<double> periods;
    std::vector<double> jitter;
    for (std::size_t i = 1; i < tickTimes.size(); ++i) {
        const double period = (tickTimes[i] - tickTimes[i - 1]) * 1000.0;
        periods.push_back(period);
        jitter.push_back(std::abs(period - options.interval));
    }
    const std::vector<double> replies = ReplyTimes(tracePath);
    std::vector<double> latency;
    const std::size_t matched = std::min(replies.size(), stateChanges.size());
    for (std::size_t i = 0; i < matched; ++i) {
        latency.push_back((stateChanges[i] - replies[i]) * 1e6);
    }

    std::printf("job lines                 %d (%zu ticks, %.1f s)\n", options.lines,
                tickTimes.size(), wall);
    std::printf("set period                %d ms\n", options.interval);
    std::printf("mean tick period          %.4f ms (%.3f %% of the set period)\n", Mean(periods),
                100.0 * Mean(periods) / options.interval);
    std::printf("tick jitter               p50 %.3f ms, p99 %.3f ms, max %.3f ms\n",
                tarkelo::bench::Quantile(jitter, 0.5), tarkelo::bench::Quantile(jitter, 0.99),
                tarkelo::bench::Quantile(jitter, 1.0));
    // The simulator may answer the last poll after the run has ended.
    const std::size_t late = replies.size() - matched;
    std::printf("reply to state latency    p50 %.1f us, p99 %.1f us, max %.1f us (%zu replies",
                tarkelo::bench::Quantile(latency, 0.5), tarkelo::bench::Quantile(latency, 0.99),
                tarkelo::bench::Quantile(latency, 1.0), matched);
    std::printf(late > 0 ? ", %zu more after the run)\n" : ")\n", late);
    std::printf("CPU time per minute       program %.2f s, simulator %.2f s\n", cpu / wall * 60.0,
                simCpu / wall * 60.0);
    // More state changes than replies would mean frames that the simulator never sent.
    return stateChanges.size() <= replies.size() && controls.StartEnabled() ? 0 : 1;
}
