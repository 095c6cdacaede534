// Figures for the main window, on Qt's offscreen platform:
//   start-up   time from process start to the window shown (a probe process per sample)
//   Start      "Start" on a 1,000,000-line job in which every fourth line wraps
//   editing    typing and scrolling in the editor with a 5 MB job loaded: the longest stall
//   status     a run against tarkelo-sim at the 10 ms tick: the tick jitter with the status line
//              drawn and with its timer stopped (interleaved rounds, ratio in one run), and how
//              often the status line is repainted (most repaints within any one second)
// Usage: window_bench [samples [status-seconds]]   all of them
//        window_bench start [lines]                 "Start" only (default 1,000,000 lines)
//        window_bench dialogs                       the job file dialogs' opening only
//        window_bench status [seconds]              the status line only (default 20 s)
//        window_bench portfield [seconds]           typing into "Port:" at 30 keys a second
//                                                   during a run: the tick's longest gap
//        window_bench record [seconds [rounds]]     a run at the 10 ms tick with the production
//                                                   record on and off (windows in turn, 3 rounds
//                                                   of each by default): the tick's gaps and the
//                                                   process's processor time
//        window_bench jobfolder [seconds [rounds [files]]]
//                                                   a run at the 10 ms tick started in the
//                                                   settings folder (the job file dialogs' first
//                                                   folder), empty and holding 300 job files in
//                                                   turn: the tick's gaps and processor time
//        window_bench probe SETTINGS                the start-up probe
#include <sys/resource.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "bench_form.h"
#include "child_process.h"
#include "quantile.h"
#include "run/run_engine.h"
#include "shell/event_dispatcher.h"
#include "shell/main_window.h"
#include "tools/sim/sim_launcher.h"
#include "widgets/job_editor.h"
#include "widgets/status_bar.h"

namespace {

using tarkelo::bench::Clock;
using tarkelo::bench::Milliseconds;
using tarkelo::bench::Summarise;
using tarkelo::bench::Summary;

tarkelo::FormOptions Options(const std::string& settings) {
    return tarkelo::bench::BenchFormOptions(settings);
}

// The probe: starts like the program does and reports once the window is on screen.
int Probe(int argc, char* argv[]) {
    tarkelo::ChooseEventDispatcher();
    QApplication application(argc, argv);
    tarkelo::TForm1 form(Options(argv[2]));
    form.show();
    QTimer::singleShot(0, [] {
        std::fputs("shown\n", stdout);
        std::fflush(stdout);
        _exit(0);
    });
    return application.exec();
}

// Spawns the probe and times it from the spawn to its report.
double StartUpOnce(const std::string& self, const std::string& settings) {
    tarkelo::bench::ChildProcess probe;
    if (!probe.Spawn({self, "probe", settings}, true))
        return -1;
    const auto report = probe.ReadLine(Clock::now() + std::chrono::seconds(60));
    const auto shown = Clock::now();
    probe.Wait(Clock::now() + std::chrono::seconds(10));
    return report ? Milliseconds(shown - probe.Started()) : -1;
}

std::string BigJob(int lines, bool wrapEveryFourth) {
    std::string text;
    for (int i = 0; i < lines; ++i) {
        if (i > 0)
            text += "\r\n";
        if (wrapEveryFourth && i % 4 == 3) {
            text += "M1=" + std::to_string(i) + "* M2=" + std::to_string(i * 7) + "* M3=-" +
                    std::to_string(i * 13) + "* M123=0* M1=a* M2=b* M3=c*";
        } else {
            // Appended piece by piece: GCC 12 at -O3 warns (-Wrestrict) on "M" + a temporary.
            text += 'M';
            text += std::to_string(1 + i % 3);
            text += '=';
            text += std::to_string(i);
            text += '*';
        }
    }
    return text;
}

void StartOnBigJob(const std::string& settings, int samples, int lines) {
    tarkelo::TForm1 form(Options(settings));
    form.show();
    (void)QTest::qWaitForWindowExposed(&form);
    auto* memo = form.findChild<tarkelo::JobEditor*>(QStringLiteral("Memo1"));
    auto* start = form.findChild<QPushButton*>(QStringLiteral("Button4"));
    auto* stop = form.findChild<QPushButton*>(QStringLiteral("Button7"));
    memo->SetText(BigJob(lines, true));
    std::vector<double> times;
    for (int i = 0; i < samples; ++i) {
        const auto begin = Clock::now();
        QTest::mouseClick(start, Qt::LeftButton);
        QCoreApplication::processEvents();  // the running list lays itself out and paints
        times.push_back(Milliseconds(Clock::now() - begin));
        QTest::mouseClick(stop, Qt::LeftButton);
        QCoreApplication::processEvents();
    }
    const auto copyBegin = Clock::now();
    const std::size_t copied = memo->ShownLines().Size();
    const double copy = Milliseconds(Clock::now() - copyBegin);
    const Summary s = Summarise(times);
    std::printf("  of which the editor's wrapped lines: %.1f ms for %zu lines\n", copy, copied);
    std::printf(
        "Start on %d lines (every 4th wraps, %d running lines): median %.1f ms, "
        "min %.1f, max %.1f (goal < 100 ms: no pause of the tick over 100 ms)\n",
        lines, form.Adapter().RunningCount(), s.median, s.min, s.max);
}

// The longest the event loop waits while "Nacist" or "Ulozit" opens its dialog, until the
// dialog is up: a 5 ms precise timer's longest gap, less its interval.
void DialogOpening(const std::string& settings, int rounds) {
    tarkelo::TForm1 form(Options(settings));
    form.show();
    (void)QTest::qWaitForWindowExposed(&form);
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 longest = 0;
    QTimer beat;
    beat.setTimerType(Qt::PreciseTimer);
    beat.setInterval(5);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    beat.start();
    for (int round = 0; round < rounds; ++round) {
        for (const char* button : {"Button2", "Button3"}) {
            QTest::qWait(200);
            last = clock.elapsed();
            longest = 0;
            QTimer closer;
            QObject::connect(&closer, &QTimer::timeout, [&] {
                if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                    dialog->reject();
            });
            closer.start(1);
            form.findChild<QPushButton*>(QString::fromLatin1(button))->click();
            std::printf("%s \"%s\" opening %d: longest wait %lld ms\n",
                        button == std::string("Button2") ? "OpenDialog1" : "SaveDialog1",
                        button == std::string("Button2") ? "Nacist" : "Ulozit", round + 1,
                        std::max<qint64>(0, longest - 5));
        }
    }
}

void EditingBigJob(const std::string& settings) {
    tarkelo::TForm1 form(Options(settings));
    form.show();
    (void)QTest::qWaitForWindowExposed(&form);
    auto* memo = form.findChild<tarkelo::JobEditor*>(QStringLiteral("Memo1"));
    (void)QTest::qWaitFor([&] { return memo->isVisible(); });
    std::string job = BigJob(205000, true);
    const auto loadBegin = Clock::now();
    memo->SetText(job);
    memo->repaint();
    const double load = Milliseconds(Clock::now() - loadBegin);

    // Each key press or scroll step and the repaint it causes, one at a time.
    std::vector<double> typing, scrolling;
    auto timed = [&](std::vector<double>& into, auto&& step) {
        const auto begin = Clock::now();
        step();
        memo->repaint();
        into.push_back(Milliseconds(Clock::now() - begin));
    };
    memo->setFocus();
    for (int i = 0; i < 200; ++i) {
        timed(typing, [&] { QTest::keyClick(memo, Qt::Key_A); });
        if (i % 20 == 19)
            timed(typing, [&] { QTest::keyClick(memo, Qt::Key_Return); });
    }
    for (int i = 0; i < 200; ++i) {
        timed(scrolling, [&] { QTest::keyClick(memo, Qt::Key_PageDown); });
    }
    timed(scrolling, [&] { QTest::keyClick(memo, Qt::Key_End, Qt::ControlModifier); });
    timed(scrolling, [&] { QTest::keyClick(memo, Qt::Key_Home, Qt::ControlModifier); });
    for (int i = 0; i < 50; ++i) {
        timed(scrolling, [&] { QTest::keyClick(memo, Qt::Key_PageDown); });
    }
    timed(typing, [&] { QTest::keyClick(memo, Qt::Key_Backspace); });

    const Summary t = Summarise(typing);
    const Summary s = Summarise(scrolling);
    std::printf("Editor with a %.1f MB job (%d lines): loading %.0f ms (once, at \"Nacist\")\n",
                job.size() / 1e6, int(memo->Content().LineCount()), load);
    std::printf(
        "  typing:    median %.2f ms, longest %.2f ms over %zu keys (goal: no stall > "
        "100 ms)\n",
        t.median, t.max, typing.size());
    std::printf(
        "  scrolling: median %.2f ms, longest %.2f ms over %zu steps (goal: no stall > "
        "100 ms)\n",
        s.median, s.max, scrolling.size());
}

// Counts the paint events of one widget, with their times.
class PaintCounter : public QObject {
  public:
    explicit PaintCounter(QElapsedTimer& clock) : clock_(clock) {}
    std::vector<qint64> paints;  // ms
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            paints.push_back(clock_.elapsed());
        return QObject::eventFilter(watched, event);
    }

  private:
    QElapsedTimer& clock_;
};

struct Jitter {
    std::vector<double> deviationsMs;
    double Mean() const {
        return std::accumulate(deviationsMs.begin(), deviationsMs.end(), 0.0) /
               static_cast<double>(std::max<std::size_t>(1, deviationsMs.size()));
    }
    double Quantile(double q) const { return tarkelo::bench::Quantile(deviationsMs, q); }
};

// Writes a job of a million passes of three commands and a Setup.ini that runs it at the 10 ms
// tick on the simulator's `link`.
void WriteLoopingRun(const QTemporaryDir& folder, const QString& link,
                     const std::string& settings) {
    const std::string job = folder.filePath(QStringLiteral("job.txt")).toStdString();
    std::ofstream(job, std::ios::binary) << "LOOP\r\nM1=1*\r\nM2=2*\r\nM3=3*\r\nENDL\r\n";
    std::ofstream(settings, std::ios::binary | std::ios::trunc)
        << "[Serial]\r\nCom=COM" << link.toStdString() << "\r\n[Program]\r\nJmenoProgramu=" << job
        << "\r\n[Parametry]\r\nCyklu=1000000\r\n[Nastaveni]\r\nInterval=10\r\n";
}

// Shows the window, waits up to 5 s for its port and presses "Start"; `clock` runs from the show.
void StartOnceConnected(tarkelo::TForm1& form, QElapsedTimer& clock) {
    form.show();
    clock.start();
    while (!form.ComPort().Connected() && clock.elapsed() < 5000) QTest::qWait(10);
    form.findChild<QPushButton*>(QStringLiteral("Button4"))->click();
}

// tarkelo-sim on a link in `folder`, with the looping run of WriteLoopingRun set up for it; none
// (and why on standard error) when the simulator does not start.
std::unique_ptr<tarkelo::SimulatorProcess> StartLoopingRun(const QTemporaryDir& folder,
                                                           const std::string& settings) {
    const QString link = folder.filePath(QStringLiteral("link"));
    auto sim = std::make_unique<tarkelo::SimulatorProcess>(link.toStdString());
    if (const std::string failure = sim->Start(); !failure.empty()) {
        std::fprintf(stderr, "%s\n", failure.c_str());
        return nullptr;
    }
    WriteLoopingRun(folder, link, settings);
    return sim;
}

void StatusLine(const std::string& settings, double seconds) {
    QTemporaryDir folder;
    const std::unique_ptr<tarkelo::SimulatorProcess> sim = StartLoopingRun(folder, settings);
    if (!sim)
        return;
    // A loop long enough to run through every round: each advance changes the status line.
    tarkelo::TForm1 form(Options(settings));
    QElapsedTimer clock;
    StartOnceConnected(form, clock);

    auto* tick = form.findChild<QTimer*>(QStringLiteral("Timer2"));
    auto* statusTimer = form.findChild<QTimer*>(QStringLiteral("StatusTimer"));
    PaintCounter counter(clock);
    form.StatusBar().StatusLabel()->installEventFilter(&counter);

    Jitter on;
    Jitter off;
    Jitter* recording = &off;
    qint64 last = -1;
    QObject::connect(tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (last >= 0)
            recording->deviationsMs.push_back(std::abs((now - last) / 1e6 - 10.0));
        last = now;
    });
    // Short rounds, interleaved, so that a change in the machine's load falls on both alike.
    constexpr int kRounds = 20;
    std::vector<std::pair<qint64, qint64>> onRounds;
    for (int round = 0; round < kRounds; ++round) {
        for (bool drawn : {false, true}) {
            if (drawn)
                statusTimer->start();
            else
                statusTimer->stop();
            recording = drawn ? &on : &off;
            last = -1;
            const qint64 begin = clock.elapsed();
            QTest::qWait(static_cast<int>(seconds * 1000 / (2 * kRounds)));
            if (drawn)
                onRounds.emplace_back(begin, clock.elapsed());
        }
    }
    // The most repaints of the status line within any one second of the rounds with it drawn.
    std::size_t most = 0;
    std::size_t drawnPaints = 0;
    const auto& paints = counter.paints;
    for (const auto& [begin, end] : onRounds) {
        for (std::size_t i = 0; i < paints.size(); ++i) {
            if (paints[i] < begin || paints[i] >= end)
                continue;
            ++drawnPaints;
            const auto within =
                std::upper_bound(paints.begin() + i, paints.end(), paints[i] + 999) -
                (paints.begin() + i);
            most = std::max(most, static_cast<std::size_t>(within));
        }
    }
    double drawnSeconds = 0;
    for (const auto& [begin, end] : onRounds) drawnSeconds += (end - begin) / 1000.0;
    std::printf(
        "Tick jitter, status off: |interval - 10 ms| mean %.3f, median %.3f, p99 %.3f ms (%zu)\n",
        off.Mean(), off.Quantile(0.5), off.Quantile(0.99), off.deviationsMs.size());
    std::printf(
        "Tick jitter, status on:  |interval - 10 ms| mean %.3f, median %.3f, p99 %.3f ms (%zu)\n",
        on.Mean(), on.Quantile(0.5), on.Quantile(0.99), on.deviationsMs.size());
    std::printf("Jitter ratio on/off: mean %.3f, median %.3f\n", on.Mean() / off.Mean(),
                on.Quantile(0.5) / off.Quantile(0.5));
    std::printf(
        "Status line repaints: %.2f a second, at most %zu within one second (goal <= 4); "
        "%zu passes completed\n",
        drawnPaints / std::max(drawnSeconds, 1e-9), most,
        static_cast<std::size_t>(form.Engine().Pieces().Get()));
    tarkelo::bench::StopAndClose(form);
    sim->Stop();
}

// Processor time of this process, all its threads (the record's writer among them), in ms.
double ProcessCpuMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// A looping run at the 10 ms tick (a piece every few ticks, each a transaction of the record's)
// in windows with the production record on and off, in turn, so that a change in the machine's
// load falls on both alike. Each window runs `seconds` / (2 rounds); its first second is left
// out.
void RecordOnAndOff(const std::string& settings, double seconds, int rounds) {
    QTemporaryDir folder;
    const std::unique_ptr<tarkelo::SimulatorProcess> sim = StartLoopingRun(folder, settings);
    if (!sim)
        return;
    struct Side {
        std::vector<double> gapsMs;
        double cpuMs = 0;
        double wallMs = 0;
        std::int64_t pieces = 0;
    };
    Side sides[2];  // off, on
    const int roundMs = static_cast<int>(seconds * 1000 / (2 * rounds));
    for (int round = 0; round < rounds; ++round) {
        for (bool keep : {false, true}) {
            tarkelo::FormOptions options = Options(settings);
            options.keepRecord = keep;
            tarkelo::TForm1 form(options);
            QElapsedTimer clock;
            StartOnceConnected(form, clock);
            QTest::qWait(1000);
            Side& side = sides[keep ? 1 : 0];
            auto* tick = form.findChild<QTimer*>(QStringLiteral("Timer2"));
            qint64 last = -1;
            const auto gaps = QObject::connect(tick, &QTimer::timeout, [&] {
                const qint64 now = clock.nsecsElapsed();
                if (last >= 0)
                    side.gapsMs.push_back((now - last) / 1e6);
                last = now;
            });
            const std::int64_t piecesBefore = form.Engine().Pieces().Get();
            const double cpuBefore = ProcessCpuMs();
            const qint64 wallBefore = clock.elapsed();
            QTest::qWait(roundMs);
            side.cpuMs += ProcessCpuMs() - cpuBefore;
            side.wallMs += static_cast<double>(clock.elapsed() - wallBefore);
            side.pieces += form.Engine().Pieces().Get() - piecesBefore;
            QObject::disconnect(gaps);
            tarkelo::bench::StopAndClose(form);
        }
    }
    for (bool keep : {false, true}) {
        const Side& side = sides[keep ? 1 : 0];
        std::printf(
            "Record %-3s: tick gap median %.2f ms, p99 %.2f, max %.2f (%zu); processor time "
            "%.1f ms a second; %lld pieces\n",
            keep ? "on" : "off", tarkelo::bench::Quantile(side.gapsMs, 0.5),
            tarkelo::bench::Quantile(side.gapsMs, 0.99),
            *std::max_element(side.gapsMs.begin(), side.gapsMs.end()), side.gapsMs.size(),
            side.cpuMs / (side.wallMs / 1000), static_cast<long long>(side.pieces));
    }
    sim->Stop();
}

// A run against tarkelo-sim at the 10 ms tick while the operator types into "Port:" at 30 keys a
// second (a name typed and rubbed out again and again): the tick's longest gap and how many ticks
// were lost, with the typing and without it.
void TypingIntoPortField(const std::string& settings, double seconds) {
    QTemporaryDir folder;
    const std::unique_ptr<tarkelo::SimulatorProcess> sim = StartLoopingRun(folder, settings);
    if (!sim)
        return;
    tarkelo::TForm1 form(Options(settings));
    QElapsedTimer clock;
    StartOnceConnected(form, clock);
    auto* tick = form.findChild<QTimer*>(QStringLiteral("Timer2"));
    auto* field = form.findChild<QLineEdit*>(QStringLiteral("Edit1"));
    field->setFocus();

    const QString name = QStringLiteral("ttyUSB0");
    int typed = 0;
    QTimer keys;
    keys.setInterval(33);
    QObject::connect(&keys, &QTimer::timeout, [&] {
        // The name, then as many backspaces, and again.
        const int step = typed++ % (2 * int(name.size()));
        if (step < name.size())
            QTest::keyClick(field, name.at(step).toLatin1());
        else
            QTest::keyClick(field, Qt::Key_Backspace);
    });

    for (bool typing : {false, true}) {
        std::vector<double> gapsMs;
        qint64 last = -1;
        const auto connection = QObject::connect(tick, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            if (last >= 0)
                gapsMs.push_back((now - last) / 1e6);
            last = now;
        });
        typed = 0;
        if (typing)
            keys.start();
        const qint64 begin = clock.elapsed();
        QTest::qWait(static_cast<int>(seconds * 1000));
        const double elapsedMs = static_cast<double>(clock.elapsed() - begin);
        keys.stop();
        QObject::disconnect(connection);
        const double longest = gapsMs.empty() ? 0 : *std::max_element(gapsMs.begin(), gapsMs.end());
        const double lost = 1.0 - static_cast<double>(gapsMs.size() + 1) / (elapsedMs / 10.0);
        std::printf(
            "Tick while %s: longest gap %.1f ms, p99 %.1f ms, %.1f %% of ticks lost (%zu ticks, "
            "%d keys)\n",
            typing ? "typing into Port: at 30 keys/s" : "not typing           ", longest,
            tarkelo::bench::Quantile(gapsMs, 0.99), 100.0 * std::max(0.0, lost), gapsMs.size(),
            typing ? typed : 0);
    }
    tarkelo::bench::StopAndClose(form);
    sim->Stop();
}

// A file dialog opens where the process's last one was: a window of this process opens its
// dialogs in `folder`, as the program started in `folder` does, once a dialog has been there.
void StartDialogsIn(const QString& folder) {
    QFileDialog dialog(nullptr, {}, folder);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
}

// A looping run at the 10 ms tick, the window started in its settings folder as when the
// program is started from there: that folder is where the job file dialogs first look, and the
// run journal and the record are written into it at every piece. Windows on a folder with
// nothing else in it and on one holding `files` job files, in turn; each window's first second is
// left out.
void JobFilesInFolder(double seconds, int rounds, int files) {
    QTemporaryDir linkFolder;
    const QString link = linkFolder.filePath(QStringLiteral("link"));
    tarkelo::SimulatorProcess sim(link.toStdString());
    if (const std::string failure = sim.Start(); !failure.empty()) {
        std::fprintf(stderr, "%s\n", failure.c_str());
        return;
    }
    QTemporaryDir folders[2];  // empty, with the job files
    for (int i = 0; i < files; ++i) {
        const QString name = QStringLiteral("job-%1.txt").arg(i, 3, 10, QLatin1Char('0'));
        std::ofstream(folders[1].filePath(name).toStdString(), std::ios::binary)
            << "M1=" << i << "*\r\nM2=2*\r\n";
    }
    struct Side {
        std::vector<double> gapsMs;
        double cpuMs = 0;
        double wallMs = 0;
    };
    Side sides[2];
    const QString before = QDir::currentPath();
    const int roundMs = static_cast<int>(seconds * 1000 / (2 * rounds));
    for (int round = 0; round < rounds; ++round) {
        for (int withFiles : {0, 1}) {
            const std::string settings =
                folders[withFiles].filePath(QStringLiteral("Setup.ini")).toStdString();
            WriteLoopingRun(folders[withFiles], link, settings);
            QDir::setCurrent(folders[withFiles].path());
            StartDialogsIn(folders[withFiles].path());
            tarkelo::TForm1 form(Options(settings));
            if (auto* dialog = form.findChild<QFileDialog*>(QStringLiteral("OpenDialog1"));
                dialog->directory().absolutePath() != QDir::currentPath()) {
                std::fprintf(stderr, "the dialog is on %s, not on the settings folder\n",
                             qPrintable(dialog->directory().absolutePath()));
            }
            QElapsedTimer clock;
            StartOnceConnected(form, clock);
            QTest::qWait(1000);
            Side& side = sides[withFiles];
            auto* tick = form.findChild<QTimer*>(QStringLiteral("Timer2"));
            qint64 last = -1;
            const auto gaps = QObject::connect(tick, &QTimer::timeout, [&] {
                const qint64 now = clock.nsecsElapsed();
                if (last >= 0)
                    side.gapsMs.push_back((now - last) / 1e6);
                last = now;
            });
            const double cpuBefore = ProcessCpuMs();
            const qint64 wallBefore = clock.elapsed();
            QTest::qWait(roundMs);
            side.cpuMs += ProcessCpuMs() - cpuBefore;
            side.wallMs += static_cast<double>(clock.elapsed() - wallBefore);
            QObject::disconnect(gaps);
            tarkelo::bench::StopAndClose(form);
            QDir::setCurrent(before);
        }
    }
    for (int withFiles : {0, 1}) {
        const Side& side = sides[withFiles];
        if (side.gapsMs.empty())
            continue;
        std::printf(
            "Settings folder with %3d job files: tick gap median %.2f ms, p99 %.2f, max %.2f "
            "(%zu); processor time %.1f ms a second\n",
            withFiles ? files : 0, tarkelo::bench::Quantile(side.gapsMs, 0.5),
            tarkelo::bench::Quantile(side.gapsMs, 0.99),
            *std::max_element(side.gapsMs.begin(), side.gapsMs.end()), side.gapsMs.size(),
            side.cpuMs / (side.wallMs / 1000));
    }
    sim.Stop();
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc == 3 && std::string(argv[1]) == "probe") {
        return Probe(argc, argv);
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (argc >= 2 && std::string(argv[1]) == "start") {
        tarkelo::ChooseEventDispatcher();
        QApplication application(argc, argv);
        QTemporaryDir folder;
        StartOnBigJob(folder.filePath(QStringLiteral("Setup.ini")).toStdString(), 10,
                      argc > 2 ? std::max(1, std::atoi(argv[2])) : 1000000);
        return 0;
    }
    if (argc >= 2 && std::string(argv[1]) == "dialogs") {
        tarkelo::ChooseEventDispatcher();
        QApplication application(argc, argv);
        QTemporaryDir folder;
        DialogOpening(folder.filePath(QStringLiteral("Setup.ini")).toStdString(), 3);
        return 0;
    }
    if (argc >= 2 && std::string(argv[1]) == "status") {
        tarkelo::ChooseEventDispatcher();
        QApplication application(argc, argv);
        QTemporaryDir folder;
        StatusLine(folder.filePath(QStringLiteral("Setup.ini")).toStdString(),
                   argc > 2 ? std::max(1.0, std::atof(argv[2])) : 20.0);
        return 0;
    }
    if (argc >= 2 && std::string(argv[1]) == "record") {
        tarkelo::ChooseEventDispatcher();
        QApplication application(argc, argv);
        QTemporaryDir folder;
        // At least a second for each window.
        const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
        RecordOnAndOff(folder.filePath(QStringLiteral("Setup.ini")).toStdString(),
                       argc > 2 ? std::max(2.0 * rounds, std::atof(argv[2])) : 60.0, rounds);
        return 0;
    }
    if (argc >= 2 && std::string(argv[1]) == "jobfolder") {
        tarkelo::ChooseEventDispatcher();
        QApplication application(argc, argv);
        const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
        JobFilesInFolder(argc > 2 ? std::max(2.0 * rounds, std::atof(argv[2])) : 60.0, rounds,
                         argc > 4 ? std::max(1, std::atoi(argv[4])) : 300);
        return 0;
    }
    if (argc >= 2 && std::string(argv[1]) == "portfield") {
        tarkelo::ChooseEventDispatcher();
        QApplication application(argc, argv);
        QTemporaryDir folder;
        TypingIntoPortField(folder.filePath(QStringLiteral("Setup.ini")).toStdString(),
                            argc > 2 ? std::max(1.0, std::atof(argv[2])) : 10.0);
        return 0;
    }
    const int samples = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    QTemporaryDir folder;
    const std::string settings = folder.filePath(QStringLiteral("Setup.ini")).toStdString();

    std::vector<double> startUps;
    const std::string self = tarkelo::bench::SelfPath();
    if (!self.empty()) {
        for (int i = 0; i < samples; ++i) {
            const double ms = StartUpOnce(self, settings);
            if (ms >= 0)
                startUps.push_back(ms);
        }
    }
    if (!startUps.empty()) {
        const Summary s = Summarise(startUps);
        std::printf(
            "Start-up to window shown: median %.1f ms, min %.1f, max %.1f over %zu runs "
            "(goal < 300 ms)\n",
            s.median, s.min, s.max, startUps.size());
    }

    tarkelo::ChooseEventDispatcher();

    QApplication application(argc, argv);
    StartOnBigJob(settings, samples, 1000000);
    EditingBigJob(settings);
    StatusLine(settings, argc > 2 ? std::max(1.0, std::atof(argv[2])) : 20.0);
    return 0;
}
