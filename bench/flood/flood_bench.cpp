// Window round trips while the controller floods the line and the communication log is held at
// its byte budget, against the same flood with "Ukaz komunikaci" off.
//
// The real window (TForm1, Qt's offscreen platform) runs at the 10 ms tick with everything shown
// ("Ukaz komunikaci" on, "Jen prikazy" off) against a controller on a pseudo-terminal played by a
// thread of this program (flood_controller.h). The controller answers each poll 8 ms after it
// came and floods unsolicited "Mn=OK*" CR LF lines in between; the round trip is the time from an
// answer's write to the window's next poll, about 2 ms for an idle window. Before measuring, the
// log is filled to its budget with polls and replies, so the flood keeps dropping its oldest
// block. Rounds with the log on and off are interleaved, so that a change in the machine's load
// falls on both alike.
//
// Usage: QT_QPA_PLATFORM=offscreen flood_bench [--seconds S] [--budget-mib M] [--flood-rate L]
//                                              [--garbage-rate B] [--view end|top]
//   S: seconds of measurement, half with the log on (default 60); M: the log's byte budget
//   (default its own, 256 MiB); L: flood lines a second (default 2000); B: random garbage bytes
//   a second instead of lines (as tarkelo-sim --flood sends; each receive event then logs a line
//   of kilobytes); the log view scrolled to the end (default) or left at the top.
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "flood_controller.h"
#include "log/communication_log.h"
#include "log/log_view.h"
#include "port/com_port.h"
#include "quantile.h"
#include "shell/event_dispatcher.h"
#include "shell/form_layout.h"
#include "shell/main_window.h"

namespace {

using tarkelo::bench::FloodController;
using tarkelo::bench::Quantile;

void Report(const char* what, const std::vector<double>& ms) {
    std::printf("round trip, %-8s p50 %6.2f  p95 %6.2f  p99 %6.2f  max %7.2f ms  (%zu)\n", what,
                Quantile(ms, 0.5), Quantile(ms, 0.95), Quantile(ms, 0.99), Quantile(ms, 1.0),
                ms.size());
}

// Polls and replies straight into the log until it has dropped its first block.
void FillToBudget(tarkelo::CommunicationLog& log) {
    QElapsedTimer clock;
    clock.start();
    for (std::size_t i = 0; log.DroppedLines() == 0; ++i) {
        const std::string m = std::to_string(i % 3 + 1);
        log.LogPoll("M" + m + "?*");
        log.LogReceived("M" + m + "=OK*\r\n");
        if (i % 20000 == 19999)
            QApplication::processEvents();
    }
    QApplication::processEvents();
    std::printf("log filled to budget: %zu lines, %.1f MiB held, %.1f s\n", log.LineCount(),
                static_cast<double>(log.HeldBytes()) / (1 << 20), clock.elapsed() / 1000.0);
}

}  // namespace

int main(int argc, char* argv[]) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    double seconds = 60;
    std::size_t budgetMiB = 0;
    bool viewAtTop = false;
    FloodController::Options controllerOptions;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
            seconds = std::strtod(argv[++i], nullptr);
        } else if (std::strcmp(argv[i], "--budget-mib") == 0 && i + 1 < argc) {
            budgetMiB = std::strtoull(argv[++i], nullptr, 10);
        } else if (std::strcmp(argv[i], "--view") == 0 && i + 1 < argc) {
            viewAtTop = std::strcmp(argv[++i], "top") == 0;
        } else if (std::strcmp(argv[i], "--garbage-rate") == 0 && i + 1 < argc) {
            controllerOptions.garbageBytesPerSecond = std::strtod(argv[++i], nullptr);
        } else if (std::strcmp(argv[i], "--flood-rate") == 0 && i + 1 < argc) {
            controllerOptions.floodLinesPerSecond = std::strtod(argv[++i], nullptr);
        } else {
            std::fprintf(stderr,
                         "usage: %s [--seconds S] [--budget-mib M] [--flood-rate LINES] "
                         "[--garbage-rate BYTES] [--view end|top]\n",
                         argv[0]);
            return 2;
        }
    }

    tarkelo::ChooseEventDispatcher();

    QApplication application(argc, argv);
    FloodController controller(controllerOptions);
    if (!controller.Ok()) {
        std::fprintf(stderr, "no pseudo-terminal\n");
        return 1;
    }
    QTemporaryDir folder;
    const std::string settings = folder.filePath(QStringLiteral("Setup.ini")).toStdString();
    std::ofstream(settings, std::ios::binary)
        << "[Serial]\r\nCom=COM" << controller.SlavePath()
        << "\r\nBaudRate=115200\r\n[Nastaveni]\r\nInterval=10\r\n";
    tarkelo::FormOptions options;
    options.settingsPath = [settings] { return settings; };
    options.dotsPerInch = 96;
    tarkelo::TForm1 form(options);
    form.show();
    (void)QTest::qWaitForWindowExposed(&form);
    QElapsedTimer opening;
    opening.start();
    while (!form.ComPort().Connected() && opening.elapsed() < 5000) QTest::qWait(10);
    if (!form.ComPort().Connected()) {
        std::fprintf(stderr, "the window did not open %s\n", controller.SlavePath().c_str());
        return 1;
    }
    QCheckBox* showTraffic = form.Controls().CheckBox1;
    form.Controls().CheckBox2->setChecked(false);
    showTraffic->setChecked(true);
    if (budgetMiB > 0)
        form.Log().SetByteBudget(budgetMiB << 20);

    controller.Start();
    FillToBudget(form.Log());
    // At the end, every dropped block moves the scroll position; at the top, every dropped block
    // changes the lines in sight.
    QTest::qWait(2 * tarkelo::LogListView::kRangeUpdateMs);
    QScrollBar* bar = form.Controls().ListBox2->verticalScrollBar();
    bar->setValue(viewAtTop ? 0 : bar->maximum());
    const std::size_t droppedBefore = form.Log().DroppedLines();

    constexpr int kRounds = 10;
    const int roundMs = static_cast<int>(seconds * 1000 / (2 * kRounds));
    for (int round = 0; round < kRounds; ++round) {
        for (int logging : {0, 1}) {
            showTraffic->setChecked(logging == 1);
            controller.RecordInto(logging);
            QTest::qWait(roundMs);
        }
    }
    controller.RecordInto(-1);
    controller.Stop();

    std::printf(
        "flood: %zu lines written (%zu refused by a full line), %.1f MiB of garbage, "
        "log budget %zu MiB\n",
        controller.FloodLinesWritten(), controller.FloodLinesRefused(),
        static_cast<double>(controller.GarbageBytesWritten()) / (1 << 20),
        form.Log().ByteBudget() >> 20);
    std::printf("log: %zu lines held, %zu more dropped while measuring, view at the %s\n",
                form.Log().LineCount(), form.Log().DroppedLines() - droppedBefore,
                viewAtTop ? "top" : "end");
    Report("log off", controller.RoundTripsMs(0));
    Report("log on", controller.RoundTripsMs(1));
    form.close();
    return 0;
}
