// The tick with the run's state published to a broker, against the tick without: a run against
// tarkelo-sim at the 10 ms tick (offscreen), the window made afresh for each round, the modes
// interleaved round by round so that a change in the machine's load falls on all alike.
//   off          no [MQTT] section
//   live         a live mosquitto with a password file
//   wrong pw     the same broker, a wrong password (refused, tried again with back-off)
//   stopped      nobody listening on the port (connection refused, tried again)
//   silent       a port that takes the connection and never answers
// For each: the tick's gaps (median, p99, longest; the goal is 10 ms) and the processor time the
// program used (all its threads) per second of run.
// Usage: telemetry_bench [seconds-per-round [rounds]]   (default 4 s, 3 rounds)
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench_form.h"
#include "quantile.h"
#include "shell/event_dispatcher.h"
#include "shell/main_window.h"
#include "tools/sim/sim_launcher.h"

namespace {

constexpr const char* kUser = "tarkelo";
constexpr const char* kPassword = "heslo pro bench";

// A socket bound to a free port on 127.0.0.1; listening when asked (and then never read).
struct LocalPort {
    explicit LocalPort(bool listen) {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
        if (listen)
            ::listen(fd, 8);
    }
    ~LocalPort() { ::close(fd); }
    int fd = -1;
    int port = 0;
};

double ProcessorSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

struct Mode {
    const char* name;
    int port;  // 0: telemetry off
    const char* passwordLine;
};

struct Figures {
    std::vector<double> gapsMs;
    double processorSeconds = 0;
    double runSeconds = 0;
};

void WriteSettings(const QTemporaryDir& folder, const std::string& port, const Mode& mode,
                   const std::string& settings) {
    const std::string job = folder.filePath(QStringLiteral("job.txt")).toStdString();
    std::ofstream(job, std::ios::binary) << "LOOP\r\nM1=1*\r\nM2=2*\r\nM3=3*\r\nENDL\r\n";
    std::ofstream out(settings, std::ios::binary | std::ios::trunc);
    out << "[Serial]\r\nCom=" << port << "\r\n[Program]\r\nJmenoProgramu=" << job
        << "\r\n[Parametry]\r\nCyklu=1000000\r\n[Nastaveni]\r\nInterval=10\r\n";
    if (mode.port != 0) {
        const std::string passwordFile = folder.filePath(QStringLiteral("heslo")).toStdString();
        std::ofstream(passwordFile, std::ios::trunc) << mode.passwordLine << "\n";
        ::chmod(passwordFile.c_str(), 0600);
        out << "[MQTT]\r\nServer=127.0.0.1\r\nPort=" << mode.port
            << "\r\nStroj=bench\r\nUzivatel=" << kUser << "\r\nHesloSoubor=" << passwordFile
            << "\r\nBezTLS=1\r\n";
    }
}

// One round of `seconds` in `mode`: a fresh window, "Start" once the port is open, the tick's
// gaps and the processor time from then on.
void Round(const Mode& mode, const QTemporaryDir& folder, const std::string& port, double seconds,
           Figures& figures) {
    const std::string settings = folder.filePath(QStringLiteral("Setup.ini")).toStdString();
    WriteSettings(folder, port, mode, settings);
    tarkelo::TForm1 form(tarkelo::bench::BenchFormOptions(settings));
    form.show();
    QElapsedTimer clock;
    clock.start();
    while (!form.ComPort().Connected() && clock.elapsed() < 5000) QTest::qWait(10);
    form.findChild<QPushButton*>(QStringLiteral("Button4"))->click();
    QTest::qWait(300);  // the connection's first steps are part of the round, the start is not

    auto* tick = form.findChild<QTimer*>(QStringLiteral("Timer2"));
    qint64 last = -1;
    const auto connection = QObject::connect(tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (last >= 0)
            figures.gapsMs.push_back(static_cast<double>(now - last) / 1e6);
        last = now;
    });
    const double cpuBefore = ProcessorSeconds();
    const qint64 begin = clock.elapsed();
    QTest::qWait(static_cast<int>(seconds * 1000));
    figures.runSeconds += static_cast<double>(clock.elapsed() - begin) / 1000.0;
    figures.processorSeconds += ProcessorSeconds() - cpuBefore;
    QObject::disconnect(connection);
    tarkelo::bench::StopAndClose(form);
}

}  // namespace

int main(int argc, char* argv[]) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    tarkelo::ChooseEventDispatcher();
    QApplication application(argc, argv);
    // Down to a fifth of a second a round, for a quick run through every mode.
    const double seconds = argc > 1 ? std::max(0.2, std::atof(argv[1])) : 4.0;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;

    QTemporaryDir folder;
    const QString link = folder.filePath(QStringLiteral("link"));
    tarkelo::SimulatorProcess sim(link.toStdString());
    if (const std::string failure = sim.Start(); !failure.empty()) {
        std::fprintf(stderr, "%s\n", failure.c_str());
        return 1;
    }

    // The broker: a password file, a free port.
    const std::string passwords = folder.filePath(QStringLiteral("passwords")).toStdString();
    QProcess::execute(QStringLiteral("mosquitto_passwd"),
                      {"-c", "-b", QString::fromStdString(passwords), kUser, kPassword});
    ::chmod(passwords.c_str(), 0600);
    int brokerPort = 0;
    {
        const LocalPort free(false);
        brokerPort = free.port;
    }
    const std::string config = folder.filePath(QStringLiteral("mosquitto.conf")).toStdString();
    std::ofstream(config) << (::geteuid() == 0 ? "user root\n" : "") << "listener " << brokerPort
                          << " 127.0.0.1\nallow_anonymous false\npassword_file " << passwords
                          << "\n";
    QProcess broker;
    broker.setStandardOutputFile(QProcess::nullDevice());
    broker.setStandardErrorFile(QProcess::nullDevice());
    broker.start(QStringLiteral("/usr/sbin/mosquitto"), {"-c", QString::fromStdString(config)});
    if (!broker.waitForStarted(5000)) {
        std::fprintf(stderr, "mosquitto did not start\n");
        return 1;
    }
    QTest::qWait(300);

    const LocalPort stopped(false);  // bound, not listening: connections refused
    const LocalPort silent(true);    // listening, never read
    const std::vector<Mode> modes = {
        {"off", 0, ""},
        {"live", brokerPort, kPassword},
        {"wrong pw", brokerPort, "spatne"},
        {"stopped", stopped.port, kPassword},
        {"silent", silent.port, kPassword},
    };
    std::map<std::string, Figures> figures;
    for (int round = 0; round < rounds; ++round) {
        for (const Mode& mode : modes)
            Round(mode, folder, sim.PortName(), seconds, figures[mode.name]);
    }
    std::printf("Tick at 10 ms on tarkelo-sim, %d rounds of %g s per mode, interleaved\n", rounds,
                seconds);
    for (const Mode& mode : modes) {
        const Figures& f = figures[mode.name];
        const double longest =
            f.gapsMs.empty() ? 0 : *std::max_element(f.gapsMs.begin(), f.gapsMs.end());
        std::printf(
            "telemetry %-9s tick gap median %.2f ms, p99 %.2f ms, longest %.1f ms (%zu ticks); "
            "processor %.1f ms per second of run\n",
            mode.name, tarkelo::bench::Quantile(f.gapsMs, 0.5),
            tarkelo::bench::Quantile(f.gapsMs, 0.99), longest, f.gapsMs.size(),
            1000.0 * f.processorSeconds / std::max(f.runSeconds, 1e-9));
    }
    broker.terminate();
    broker.waitForFinished(5000);
    sim.Stop();
    return 0;
}
