// Processor time of the window at the 10 ms tick with the log showing everything ("Ukaz
// komunikaci" on, "Jen prikazy" off), against poll_baseline, a minimal Qt program writing the same
// polls on a precise timer. Each talks to its own tarkelo-sim on a pseudo-terminal; the window
// runs in a child process of this program on Qt's offscreen platform, idle by default (it polls
// on every tick and logs each poll and its reply) or running a job. Both run side by side for the
// whole measurement, which is cut into rounds; each round reads both processes' user + system time
// from /proc/<pid>/stat at the same moments, so a change in the machine's load falls on both alike.
//
// Usage: tick_cpu_bench [--seconds S] [--run]  S seconds of measurement (default 60); --run
//                                              presses "Start" on a looping job (commands and
//                                              polls, the running list stepping) instead of
//                                              leaving the window idle
//        tick_cpu_bench window SETTINGS [run]  the window child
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
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "port/com_port.h"
#include "process_cpu.h"
#include "quantile.h"
#include "shell/event_dispatcher.h"
#include "shell/main_window.h"
#include "shell/shutdown_requests.h"
#include "tools/sim/sim_launcher.h"

namespace {

using tarkelo::bench::ProcessCpuSeconds;

int RunWindow(int argc, char* argv[]) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    tarkelo::ChooseEventDispatcher();
    QApplication application(argc, argv);
    const std::string settings = argv[2];
    tarkelo::FormOptions options;
    options.settingsPath = [settings] { return settings; };
    options.dotsPerInch = 96;
    tarkelo::TForm1 form(options);
    form.show();
    // Ended by SIGTERM as the program is, so the port's lock file goes with it: a lock left behind
    // by a killed process keeps other users' programs off that pseudo-terminal number.
    tarkelo::ShutdownRequests requests([&form] { form.CloseUnattended(); });
    form.Controls().CheckBox1->setChecked(true);
    form.Controls().CheckBox2->setChecked(false);
    if (argc > 3 && std::strcmp(argv[3], "run") == 0) {
        // "Start" once the port is open; the job's loop runs for the whole measurement.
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

// SIGTERM, then SIGKILL after 3 s.
void Stop(tarkelo::bench::ChildProcess& process) {
    process.Terminate();
    process.Wait(tarkelo::bench::Clock::now() + std::chrono::seconds(3));
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc >= 3 && std::strcmp(argv[1], "window") == 0)
        return RunWindow(argc, argv);
    double seconds = 60;
    bool running = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
            seconds = std::strtod(argv[++i], nullptr);
        } else if (std::strcmp(argv[i], "--run") == 0) {
            running = true;
        } else {
            std::fprintf(stderr, "usage: %s [--seconds S] [--run]\n", argv[0]);
            return 2;
        }
    }
    QCoreApplication application(argc, argv);
    QTemporaryDir folder;
    const QString windowLink = folder.filePath(QStringLiteral("window-link"));
    const QString baselineLink = folder.filePath(QStringLiteral("baseline-link"));
    tarkelo::SimulatorProcess windowSim(windowLink.toStdString());
    tarkelo::SimulatorProcess baselineSim(baselineLink.toStdString());
    for (tarkelo::SimulatorProcess* sim : {&windowSim, &baselineSim}) {
        if (const std::string failure = sim->Start(); !failure.empty()) {
            std::fprintf(stderr, "%s\n", failure.c_str());
            return 1;
        }
    }
    const std::string settings = folder.filePath(QStringLiteral("Setup.ini")).toStdString();
    // A loop long enough for the whole measurement, for --run.
    const std::string job = folder.filePath(QStringLiteral("job.txt")).toStdString();
    std::ofstream(job, std::ios::binary) << "LOOP\r\nM1=1*\r\nM2=2*\r\nM3=3*\r\nENDL\r\n";
    std::ofstream(settings, std::ios::binary)
        << "[Serial]\r\nCom=COM" << windowLink.toStdString()
        << "\r\nBaudRate=115200\r\n[Program]\r\nJmenoProgramu=" << job
        << "\r\n[Parametry]\r\nCyklu=1000000\r\n[Nastaveni]\r\nInterval=10\r\n";

    tarkelo::bench::ChildProcess window;
    tarkelo::bench::ChildProcess baseline;
    std::vector<std::string> windowArguments{tarkelo::bench::SelfPath(), "window", settings};
    if (running)
        windowArguments.push_back("run");
    if (!window.Spawn(windowArguments, false) ||
        !baseline.Spawn({POLL_BASELINE_PATH, baselineLink.toStdString()}, false)) {
        std::fprintf(stderr, "a child did not start\n");
        return 1;
    }
    QTest::qWait(3000);  // start-up is not counted

    constexpr int kRounds = 10;
    std::vector<double> ratios;
    double windowTotal = 0;
    double baselineTotal = 0;
    for (int round = 0; round < kRounds; ++round) {
        const double windowBefore = ProcessCpuSeconds(window.Pid());
        const double baselineBefore = ProcessCpuSeconds(baseline.Pid());
        QTest::qWait(static_cast<int>(seconds * 1000 / kRounds));
        const double windowCpu = ProcessCpuSeconds(window.Pid()) - windowBefore;
        const double baselineCpu = ProcessCpuSeconds(baseline.Pid()) - baselineBefore;
        windowTotal += windowCpu;
        baselineTotal += baselineCpu;
        if (baselineCpu > 0)
            ratios.push_back(windowCpu / baselineCpu);
    }
    if (!window.Running() || !baseline.Running()) {
        std::fprintf(stderr, "a child ended early\n");
        return 1;
    }
    const tarkelo::bench::Summary rounds = tarkelo::bench::Summarise(ratios);
    const double perMinute = 60.0 / seconds;
    std::printf("CPU a minute, window:   %.2f s (user + system)\n", windowTotal * perMinute);
    std::printf("CPU a minute, baseline: %.2f s\n", baselineTotal * perMinute);
    std::printf("ratio window/baseline:  %.2f (rounds: min %.2f, median %.2f, max %.2f)\n",
                windowTotal / baselineTotal, rounds.min, rounds.median, rounds.max);
    Stop(window);
    Stop(baseline);
    windowSim.Stop();
    baselineSim.Stop();
    return 0;
}
