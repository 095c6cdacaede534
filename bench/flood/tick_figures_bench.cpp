// The tick's figures, each a ratio of windows measured side by side: every window runs in a child
// process of its own (Qt's offscreen platform, the 10 ms tick, its own tarkelo-sim on a
// pseudo-terminal, its own settings folder) and all of them run for the whole measurement, which
// is cut into rounds; each round reads every process's figures at the same moments, so a change
// in the machine's load falls on all alike. Each window has fsync_shim loaded (LD_PRELOAD), which
// counts its syncs to disk and can slow them down.
//
//   cpu        processor time (user + system, all threads) against poll_baseline, the least a Qt
//              program does to poll at the 10 ms tick:
//              (a) the port open and no job: a poll a tick, the baseline's work; the log off, as
//                  the baseline logs nothing (and, for comparison, the same with the log on);
//              (b) a run that makes no pieces, the log on: a long job without LOOP, the same
//                  commands as (c) one a line. Only the run's own loop end completes a piece, and
//                  a job without a loop counts its one piece when its last line is taken, which
//                  this job does not reach within the measurement: the window steps the running
//                  list and writes a command a line as in (c), without what a piece costs;
//              (c) a looping job making pieces, the log on;
//              (d) per piece, (c) less (b) over (c)'s pieces, and the syncs per piece of (c).
//   slow-disk  two looping runs, one with every fsync and fdatasync 10 ms late: the tick's gaps as
//              the controller sees them (tarkelo-sim's trace timestamps every frame it reads).
//   folder     two looping runs, each window started in its settings folder (where Setup.ini, the
//              job files and the last job loaded are), one of them holding 300 job files more:
//              processor time and the tick's p99 gap.
// Each prints a line a figure, "figure: value (goal ...)".
//
// Usage: tick_figures_bench MODE [--seconds S] [--rounds N] [--files N] [--delay-ms N]
//          S seconds of measurement after start-up (default 60) in N rounds (default 6); --files
//          for folder (default 300), --delay-ms for slow-disk (default 10)
//        tick_figures_bench window FOLDER SETTINGS PROBE log|nolog idle|run   the window child
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "child_process.h"
#include "port/com_port.h"
#include "process_cpu.h"
#include "quantile.h"
#include "run/run_engine.h"
#include "run/run_events.h"
#include "shell/event_dispatcher.h"
#include "shell/main_window.h"
#include "shell/shutdown_requests.h"
#include "sync_counts.h"
#include "tools/sim/sim_launcher.h"

namespace {

using tarkelo::bench::Clock;
using tarkelo::bench::SyncCounts;

// What a window child tells the benchmark, in a small shared file it maps: written by the child
// as its run's events come, read by the benchmark at any moment.
struct RunProbe {
    long long started = 0;   // "Start" was taken
    long long pieces = 0;    // pieces completed since
    long long finished = 0;  // the run ran out (a job meant to outlast the measurement did not)
};

// A file of `size` zero bytes, made afresh.
bool MakeZeroedFile(const std::string& path, std::size_t size) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool sized = ::ftruncate(fd, static_cast<off_t>(size)) == 0;
    ::close(fd);
    return sized;
}

// The file of one T (made by MakeZeroedFile), mapped shared for the rest of the process.
template <class T>
T* MapShared(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    void* mapped = ::mmap(nullptr, sizeof(T), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd);
    return mapped == MAP_FAILED ? nullptr : static_cast<T*>(mapped);
}

template <class T>
T ReadShared(const std::string& path) {
    T value{};
    std::ifstream(path, std::ios::binary).read(reinterpret_cast<char*>(&value), sizeof value);
    return value;
}

class ProbeWriter final : public tarkelo::RunEvents {
  public:
    explicit ProbeWriter(RunProbe* probe) : probe_(probe) {}
    void RunStarted(const tarkelo::LoopSpan&, std::int32_t) override {
        __atomic_store_n(&probe_->started, 1, __ATOMIC_RELAXED);
    }
    void PassCompleted() override { __atomic_fetch_add(&probe_->pieces, 1, __ATOMIC_RELAXED); }
    void RunFinished() override { __atomic_store_n(&probe_->finished, 1, __ATOMIC_RELAXED); }

  private:
    RunProbe* probe_;
};

// The window child: started in `folder` as the program started from there, the log as asked
// ("Ukaz komunikaci"; "Jen prikazy" off, so polls are logged too), "Start" pressed once the port
// is open when asked.
int RunWindow(char* argv[]) {
    const std::string folder = argv[2];
    const std::string settings = argv[3];
    RunProbe* probe = MapShared<RunProbe>(argv[4]);
    const bool log = std::strcmp(argv[5], "log") == 0;
    const bool run = std::strcmp(argv[6], "run") == 0;
    if (probe == nullptr || ::chdir(folder.c_str()) != 0)
        return 1;
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    tarkelo::ChooseEventDispatcher();
    int argc = 1;
    QApplication application(argc, argv);
    tarkelo::FormOptions options;
    options.settingsPath = [settings] { return settings; };
    options.dotsPerInch = 96;
    tarkelo::TForm1 form(options);
    ProbeWriter writer(probe);
    form.Engine().AddListener(writer);
    form.show();
    // Ended by SIGTERM as the program is, so the port's lock file goes with it.
    tarkelo::ShutdownRequests requests([&form] { form.CloseUnattended(); });
    form.Controls().CheckBox1->setChecked(log);
    form.Controls().CheckBox2->setChecked(false);
    if (run) {
        auto* start = new QTimer(&form);
        QObject::connect(start, &QTimer::timeout, [&form, start] {
            if (form.ComPort().Connected() && form.Controls().Button4->isEnabled()) {
                form.Controls().Button4->click();
                start->stop();
            }
        });
        start->start(50);
    }
    return application.exec();
}

double Seconds(Clock::time_point t) {
    return std::chrono::duration<double>(t.time_since_epoch()).count();
}

// One measured process at one moment.
struct Reading {
    double cpu = 0;
    SyncCounts syncs;
    RunProbe probe;
};

// What a window is: its job, its log, the slow syncs, the extra files in its folder.
struct WindowKind {
    std::string name;
    enum { Idle, NoPieces, Looping } job = Idle;
    bool log = true;
    int delayMs = 0;
    int extraJobFiles = 0;
    bool traced = false;  // the controller's trace, for the tick's gaps
};

// One window with its simulator, its folder and its figures.
class Window {
  public:
    Window(WindowKind kind, const std::string& base) : kind_(std::move(kind)) {
        const std::string own = base + "/" + kind_.name;
        folder_ = own + "/settings";
        std::filesystem::create_directories(folder_);
        probePath_ = own + "/probe";
        countsPath_ = own + "/syncs";
        tracePath_ = own + "/trace";
        sim_ = std::make_unique<tarkelo::SimulatorProcess>(own + "/link", QStringList{},
                                                           kind_.traced ? tracePath_ : "");
    }

    bool StartSimulator() {
        if (const std::string failure = sim_->Start(); !failure.empty()) {
            std::fprintf(stderr, "%s: %s\n", kind_.name.c_str(), failure.c_str());
            return false;
        }
        return true;
    }

    // The settings, the job and the child. `seconds`: how long the run must last at least.
    bool Spawn(const std::string& shim, double seconds) {
        const std::string job = folder_ + "/job.txt";
        {
            std::ofstream out(job, std::ios::binary);
            if (kind_.job == WindowKind::NoPieces) {
                // At most a line a tick: this outlasts the measurement and its start-up.
                const long lines = static_cast<long>((seconds + 30) * 100);
                for (long line = 0; line < lines; ++line)
                    out << 'M' << line % 3 + 1 << '=' << line % 3 + 1 << "*\r\n";
            } else {
                out << "LOOP\r\nM1=1*\r\nM2=2*\r\nM3=3*\r\nENDL\r\n";
            }
        }
        // Job files as an operator keeps them beside the program: a few dozen lines each.
        for (int file = 0; file < kind_.extraJobFiles; ++file) {
            std::ofstream out(folder_ + "/zakazka" + std::to_string(file) + ".txt",
                              std::ios::binary);
            out << "LOOP\r\n";
            for (int line = 0; line < 40; ++line)
                out << 'M' << line % 3 + 1 << '=' << (file + 1) * 10 + line << "*\r\n";
            out << "ENDL\r\n";
        }
        const std::string settings = folder_ + "/Setup.ini";
        std::ofstream(settings, std::ios::binary)
            << "[Serial]\r\nCom=" << sim_->PortName() << "\r\nBaudRate=115200\r\n[Program]\r\n"
            << "JmenoProgramu=" << job << "\r\n[Parametry]\r\nCyklu=1000000\r\n[Nastaveni]\r\n"
            << "Interval=10\r\n";
        // Both files made empty here, before the child: whatever it starts counts into them too.
        if (!MakeZeroedFile(probePath_, sizeof(RunProbe)) ||
            !MakeZeroedFile(countsPath_, sizeof(SyncCounts)))
            return false;
        // Only the window gets the shim; set around the spawn alone.
        setenv("LD_PRELOAD", shim.c_str(), 1);
        setenv("TARKELO_SYNC_COUNTS", countsPath_.c_str(), 1);
        setenv("TARKELO_SYNC_DELAY_MS", std::to_string(kind_.delayMs).c_str(), 1);
        const bool spawned = child_.Spawn(
            {tarkelo::bench::SelfPath(), "window", folder_, settings, probePath_,
             kind_.log ? "log" : "nolog", kind_.job == WindowKind::Idle ? "idle" : "run"},
            false);
        unsetenv("LD_PRELOAD");
        unsetenv("TARKELO_SYNC_COUNTS");
        unsetenv("TARKELO_SYNC_DELAY_MS");
        return spawned;
    }

    bool Started() const {
        return kind_.job == WindowKind::Idle || ReadShared<RunProbe>(probePath_).started != 0;
    }

    Reading Read() const {
        return {tarkelo::bench::ProcessCpuSeconds(child_.Pid()),
                ReadShared<SyncCounts>(countsPath_), ReadShared<RunProbe>(probePath_)};
    }

    // The gaps between the frames the controller read from the window, within [from, to].
    std::vector<double> GapsMs(Clock::time_point from, Clock::time_point to) const {
        std::vector<double> gaps;
        std::ifstream trace(tracePath_);
        std::string line;
        // A flag rather than std::optional, which GCC 12 wrongly reports as maybe uninitialised.
        bool haveLast = false;
        double last = 0;
        while (std::getline(trace, line)) {
            char* end = nullptr;
            const double at = std::strtod(line.c_str(), &end);
            // "<seconds> RX <bytes>": a read holding a frame's end is a tick's write.
            if (std::strncmp(end, " RX ", 4) != 0 || line.find('*') == std::string::npos)
                continue;
            if (at < Seconds(from) || at > Seconds(to)) {
                haveLast = false;
                continue;
            }
            if (haveLast)
                gaps.push_back((at - last) * 1000);
            haveLast = true;
            last = at;
        }
        return gaps;
    }

    void Stop() {
        child_.Terminate();
        child_.Wait(Clock::now() + std::chrono::seconds(5));
        sim_->Stop();
    }

    const WindowKind& Kind() const { return kind_; }
    bool Running() const { return child_.Running(); }

  private:
    WindowKind kind_;
    std::string folder_, probePath_, countsPath_, tracePath_;
    std::unique_ptr<tarkelo::SimulatorProcess> sim_;
    tarkelo::bench::ChildProcess child_;
};

using Windows = std::vector<std::unique_ptr<Window>>;

// The difference of two readings of one process.
struct Span {
    double cpu = 0;
    unsigned long long syncs = 0;
    long long pieces = 0;
    SyncCounts perKind;
};

Span Between(const Reading& before, const Reading& after) {
    Span span;
    span.cpu = after.cpu - before.cpu;
    span.syncs = after.syncs.Total() - before.syncs.Total();
    span.pieces = after.probe.pieces - before.probe.pieces;
    span.perKind.fsync = after.syncs.fsync - before.syncs.fsync;
    span.perKind.fdatasync = after.syncs.fdatasync - before.syncs.fdatasync;
    span.perKind.syncFileRange = after.syncs.syncFileRange - before.syncs.syncFileRange;
    span.perKind.msync = after.syncs.msync - before.syncs.msync;
    span.perKind.syncfs = after.syncs.syncfs - before.syncs.syncfs;
    return span;
}

// Every round of every window, and the rounds' spans in time.
struct Measurement {
    std::vector<std::vector<Span>> rounds;  // [window][round]
    std::vector<std::vector<double>> baselineCpu;
    std::vector<std::pair<Clock::time_point, Clock::time_point>> spans;
    double seconds = 0;

    Span Total(std::size_t window) const {
        Span total;
        for (const Span& s : rounds[window]) {
            total.cpu += s.cpu;
            total.syncs += s.syncs;
            total.pieces += s.pieces;
            total.perKind.fsync += s.perKind.fsync;
            total.perKind.fdatasync += s.perKind.fdatasync;
            total.perKind.syncFileRange += s.perKind.syncFileRange;
            total.perKind.msync += s.perKind.msync;
            total.perKind.syncfs += s.perKind.syncfs;
        }
        return total;
    }
};

struct Options {
    double seconds = 60;
    int rounds = 6;
    int files = 300;
    int delayMs = 10;
};

std::string LoadAverage() {
    std::string first;
    std::ifstream("/proc/loadavg") >> first;
    return first;
}

// Starts every window (and the baseline when `baseline`), waits out their start-up, measures
// `options.rounds` rounds and stops them all. Nothing when something did not start or ended early.
std::optional<Measurement> Measure(Windows& windows, bool baseline, const Options& options,
                                   const std::string& shim, const std::string& base) {
    std::unique_ptr<tarkelo::SimulatorProcess> baselineSim;
    tarkelo::bench::ChildProcess baselineChild;
    for (auto& window : windows) {
        if (!window->StartSimulator())
            return std::nullopt;
    }
    if (baseline) {
        baselineSim = std::make_unique<tarkelo::SimulatorProcess>(base + "/baseline-link");
        if (const std::string failure = baselineSim->Start(); !failure.empty()) {
            std::fprintf(stderr, "baseline: %s\n", failure.c_str());
            return std::nullopt;
        }
    }
    for (auto& window : windows) {
        if (!window->Spawn(shim, options.seconds)) {
            std::fprintf(stderr, "%s did not start\n", window->Kind().name.c_str());
            return std::nullopt;
        }
    }
    if (baseline && !baselineChild.Spawn({POLL_BASELINE_PATH, base + "/baseline-link"}, false)) {
        std::fprintf(stderr, "poll_baseline did not start\n");
        return std::nullopt;
    }
    // Start-up and the first second of each run are not counted.
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    QTest::qWait(2000);
    while (
        !std::all_of(windows.begin(), windows.end(), [](const auto& w) { return w->Started(); })) {
        if (Clock::now() > deadline) {
            std::fprintf(stderr, "a run did not start within 20 s\n");
            return std::nullopt;
        }
        QTest::qWait(100);
    }
    QTest::qWait(1000);

    Measurement m;
    m.seconds = options.seconds;
    m.rounds.resize(windows.size());
    std::vector<Reading> before(windows.size());
    for (int round = 0; round < options.rounds; ++round) {
        const Clock::time_point from = Clock::now();
        for (std::size_t w = 0; w < windows.size(); ++w) before[w] = windows[w]->Read();
        const double baselineBefore =
            baseline ? tarkelo::bench::ProcessCpuSeconds(baselineChild.Pid()) : 0;
        QTest::qWait(static_cast<int>(options.seconds * 1000 / options.rounds));
        for (std::size_t w = 0; w < windows.size(); ++w)
            m.rounds[w].push_back(Between(before[w], windows[w]->Read()));
        if (baseline) {
            m.baselineCpu.resize(1);
            m.baselineCpu[0].push_back(tarkelo::bench::ProcessCpuSeconds(baselineChild.Pid()) -
                                       baselineBefore);
        }
        m.spans.emplace_back(from, Clock::now());
    }
    bool ok = true;
    for (const auto& window : windows) {
        if (!window->Running()) {
            std::fprintf(stderr, "%s ended early\n", window->Kind().name.c_str());
            ok = false;
        } else if (window->Kind().job == WindowKind::NoPieces && window->Read().probe.finished) {
            std::fprintf(stderr, "%s: the job ran out within the measurement\n",
                         window->Kind().name.c_str());
            ok = false;
        }
    }
    if (baseline && !baselineChild.Running()) {
        std::fprintf(stderr, "poll_baseline ended early\n");
        ok = false;
    }
    for (auto& window : windows) window->Stop();
    if (baseline) {
        baselineChild.Terminate();
        baselineChild.Wait(Clock::now() + std::chrono::seconds(3));
        baselineSim->Stop();
    }
    if (!ok)
        return std::nullopt;
    return m;
}

// The ratio of two totals, with the rounds' own ratios' median, smallest and largest.
std::string RatioText(const std::vector<double>& top, const std::vector<double>& bottom) {
    std::vector<double> ratios;
    double topTotal = 0;
    double bottomTotal = 0;
    for (std::size_t r = 0; r < top.size() && r < bottom.size(); ++r) {
        topTotal += top[r];
        bottomTotal += bottom[r];
        if (bottom[r] > 0)
            ratios.push_back(top[r] / bottom[r]);
    }
    const tarkelo::bench::Summary s = tarkelo::bench::Summarise(ratios);
    char text[160];
    std::snprintf(text, sizeof text, "%.2fx [rounds: median %.2f, min %.2f, max %.2f]",
                  bottomTotal > 0 ? topTotal / bottomTotal : 0.0, s.median, s.min, s.max);
    return text;
}

std::vector<double> CpuOf(const Measurement& m, std::size_t window) {
    std::vector<double> cpu;
    for (const Span& s : m.rounds[window]) cpu.push_back(s.cpu);
    return cpu;
}

double PerMinute(const Measurement& m, double seconds) {
    return seconds * 60 / m.seconds;
}

std::vector<double> GapsOf(const Window& window, const Measurement& m) {
    std::vector<double> gaps;
    for (const auto& [from, to] : m.spans) {
        const std::vector<double> round = window.GapsMs(from, to);
        gaps.insert(gaps.end(), round.begin(), round.end());
    }
    return gaps;
}

// A gap this long is a tick missed outright rather than one late.
constexpr double kLongGapMs = 25;

std::string GapsText(const std::vector<double>& gaps) {
    const auto longGaps =
        std::count_if(gaps.begin(), gaps.end(), [](double g) { return g > kLongGapMs; });
    char text[200];
    std::snprintf(text, sizeof text,
                  "median %.2f ms, p99 %.2f ms, longest %.1f ms, %td over %.0f ms (%zu gaps)",
                  tarkelo::bench::Quantile(gaps, 0.5), tarkelo::bench::Quantile(gaps, 0.99),
                  tarkelo::bench::Quantile(gaps, 1.0), longGaps, kLongGapMs, gaps.size());
    return text;
}

int MeasureCpu(const Options& options, const std::string& shim, const std::string& base) {
    Windows windows;
    windows.push_back(
        std::make_unique<Window>(WindowKind{"idle-nolog", WindowKind::Idle, false}, base));
    windows.push_back(
        std::make_unique<Window>(WindowKind{"idle-log", WindowKind::Idle, true}, base));
    windows.push_back(
        std::make_unique<Window>(WindowKind{"nopieces", WindowKind::NoPieces, true}, base));
    windows.push_back(
        std::make_unique<Window>(WindowKind{"looping", WindowKind::Looping, true}, base));
    const std::optional<Measurement> m = Measure(windows, true, options, shim, base);
    if (!m)
        return 1;
    const std::vector<double>& baseline = m->baselineCpu[0];
    double baselineTotal = 0;
    for (double cpu : baseline) baselineTotal += cpu;
    std::printf("baseline poll_baseline: %.2f s a minute (user + system)\n",
                PerMinute(*m, baselineTotal));
    const char* labels[] = {"(a) CPU port open, no job, log off / baseline",
                            "(a) CPU port open, no job, log on / baseline",
                            "(b) CPU job making no pieces, log on / baseline",
                            "(c) CPU looping job making pieces, log on / baseline"};
    const char* goals[] = {"goal <= 1.2x", "no goal", "goal <= 2x", "no goal, reported"};
    for (std::size_t w = 0; w < windows.size(); ++w) {
        std::printf("%s: %s (%s) window %.2f s a minute\n", labels[w],
                    RatioText(CpuOf(*m, w), baseline).c_str(), goals[w],
                    PerMinute(*m, m->Total(w).cpu));
    }
    const Span noPieces = m->Total(2);
    const Span looping = m->Total(3);
    const double pieces = static_cast<double>(std::max<long long>(looping.pieces, 1));
    std::printf(
        "(d) CPU per piece, all threads, (c) - (b): %.3f ms (goal <= 0.3 ms) %lld pieces, "
        "%.1f a second\n",
        (looping.cpu - noPieces.cpu) * 1000 / pieces, looping.pieces,
        static_cast<double>(looping.pieces) / m->seconds);
    std::printf(
        "(d) durable syncs per piece: %.2f (goal exactly 1) fsync %llu, fdatasync %llu, "
        "sync_file_range %llu, msync %llu, syncfs %llu over %lld pieces; the job making "
        "no pieces %llu, port open without a job %llu\n",
        static_cast<double>(looping.syncs) / pieces, looping.perKind.fsync,
        looping.perKind.fdatasync, looping.perKind.syncFileRange, looping.perKind.msync,
        looping.perKind.syncfs, looping.pieces, noPieces.syncs,
        m->Total(0).syncs + m->Total(1).syncs);
    return looping.pieces > 0 ? 0 : 1;
}

int MeasureSlowDisk(const Options& options, const std::string& shim, const std::string& base) {
    Windows windows;
    windows.push_back(
        std::make_unique<Window>(WindowKind{"disk", WindowKind::Looping, true, 0, 0, true}, base));
    windows.push_back(std::make_unique<Window>(
        WindowKind{"slow-disk", WindowKind::Looping, true, options.delayMs, 0, true}, base));
    const std::optional<Measurement> m = Measure(windows, false, options, shim, base);
    if (!m)
        return 1;
    const std::vector<double> plain = GapsOf(*windows[0], *m);
    const std::vector<double> slow = GapsOf(*windows[1], *m);
    std::printf("tick gaps as the controller sees them, syncs as they come: %s; %lld pieces\n",
                GapsText(plain).c_str(), m->Total(0).pieces);
    std::printf(
        "tick gaps with every fsync and fdatasync %d ms late: %s; %lld pieces, %llu "
        "syncs\n",
        options.delayMs, GapsText(slow).c_str(), m->Total(1).pieces, m->Total(1).syncs);
    const double plainP99 = tarkelo::bench::Quantile(plain, 0.99);
    std::printf("slow disk: tick p99 gap, slow / as they come: %.2fx (goal <= 1.2x)\n",
                plainP99 > 0 ? tarkelo::bench::Quantile(slow, 0.99) / plainP99 : 0.0);
    std::printf("slow disk: longest tick gap: %.1f ms (goal <= %.0f ms)\n",
                tarkelo::bench::Quantile(slow, 1.0), kLongGapMs);
    return plain.empty() || slow.empty() ? 1 : 0;
}

int MeasureFolder(const Options& options, const std::string& shim, const std::string& base) {
    Windows windows;
    windows.push_back(std::make_unique<Window>(
        WindowKind{"folder-empty", WindowKind::Looping, true, 0, 0, true}, base));
    windows.push_back(std::make_unique<Window>(
        WindowKind{"folder-full", WindowKind::Looping, true, 0, options.files, true}, base));
    const std::optional<Measurement> m = Measure(windows, false, options, shim, base);
    if (!m)
        return 1;
    const std::vector<double> empty = GapsOf(*windows[0], *m);
    const std::vector<double> full = GapsOf(*windows[1], *m);
    std::printf("settings folder without other job files: CPU %.2f s a minute, tick gaps %s\n",
                PerMinute(*m, m->Total(0).cpu), GapsText(empty).c_str());
    std::printf("settings folder with %d job files: CPU %.2f s a minute, tick gaps %s\n",
                options.files, PerMinute(*m, m->Total(1).cpu), GapsText(full).c_str());
    std::printf("%d job files: CPU, full / empty folder: %s (goal <= 1.05x)\n", options.files,
                RatioText(CpuOf(*m, 1), CpuOf(*m, 0)).c_str());
    const double emptyP99 = tarkelo::bench::Quantile(empty, 0.99);
    std::printf("%d job files: tick p99 gap, full / empty folder: %.2fx (goal <= 1.05x)\n",
                options.files,
                emptyP99 > 0 ? tarkelo::bench::Quantile(full, 0.99) / emptyP99 : 0.0);
    return empty.empty() || full.empty() ? 1 : 0;
}

int Usage(const char* program) {
    std::fprintf(stderr,
                 "usage: %s cpu|slow-disk|folder [--seconds S] [--rounds N] [--files N] "
                 "[--delay-ms N]\n",
                 program);
    return 2;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc == 7 && std::strcmp(argv[1], "window") == 0)
        return RunWindow(argv);
    if (argc < 2)
        return Usage(argv[0]);
    const std::string mode = argv[1];
    Options options;
    for (int i = 2; i < argc; ++i) {
        const bool value = i + 1 < argc;
        if (std::strcmp(argv[i], "--seconds") == 0 && value)
            options.seconds = std::max(0.5, std::strtod(argv[++i], nullptr));
        else if (std::strcmp(argv[i], "--rounds") == 0 && value)
            options.rounds = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--files") == 0 && value)
            options.files = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--delay-ms") == 0 && value)
            options.delayMs = std::max(0, std::atoi(argv[++i]));
        else
            return Usage(argv[0]);
    }
    if (mode != "cpu" && mode != "slow-disk" && mode != "folder")
        return Usage(argv[0]);
    QCoreApplication application(argc, argv);
    QTemporaryDir folder;
    const std::string base = folder.path().toStdString();
    std::printf(
        "tick_figures_bench %s: %g s in %d rounds, all windows side by side; load average "
        "%s on %ld cores at the start\n",
        mode.c_str(), options.seconds, options.rounds, LoadAverage().c_str(),
        sysconf(_SC_NPROCESSORS_ONLN));
    std::fflush(stdout);
    if (mode == "cpu")
        return MeasureCpu(options, FSYNC_SHIM_PATH, base);
    if (mode == "slow-disk")
        return MeasureSlowDisk(options, FSYNC_SHIM_PATH, base);
    return MeasureFolder(options, FSYNC_SHIM_PATH, base);
}
