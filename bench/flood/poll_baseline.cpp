// The least a Qt program can do for the window's polling: a precise 10 ms timer that writes
// "M1?*", "M2?*", "M3?*" in turn to the serial port and reads the replies as they come. The
// processor time of this program is what tick_cpu_bench holds the window's against.
// Usage: poll_baseline PORT [INTERVAL_MS]   runs until it is killed
#include <QCoreApplication>
#include <QSerialPort>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {
// SIGTERM ends the program at its next tick, with the port closed and its lock file removed.
volatile std::sig_atomic_t terminated = 0;
}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PORT [INTERVAL_MS]\n", argv[0]);
        return 2;
    }
    QCoreApplication application(argc, argv);
    QSerialPort port(QString::fromLocal8Bit(argv[1]));
    port.setBaudRate(115200);
    if (!port.open(QIODevice::ReadWrite)) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    long replies = 0;
    QObject::connect(&port, &QSerialPort::readyRead, [&] {
        const QByteArray bytes = port.readAll();
        replies += bytes.count('*');
    });
    int motor = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(argc > 2 ? std::atoi(argv[2]) : 10);
    std::signal(SIGTERM, [](int) { terminated = 1; });
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (terminated) {
            QCoreApplication::quit();
            return;
        }
        motor = motor % 3 + 1;
        const char poll[] = {'M', static_cast<char>('0' + motor), '?', '*'};
        port.write(poll, sizeof poll);
    });
    tick.start();
    return application.exec();
}
