#include "tools/dryrun/port_run.h"

#include <QCoreApplication>
#include <QTimer>

#include "port/com_port.h"
#include "port/port_link.h"
#include "settings/settings.h"
#include "tools/dryrun/dry_run.h"

namespace tarkelo::dryrun {
namespace {

void OpenSilently(TComPort& port) {
    try {
        port.Open();
    } catch (const Error&) {
        // The reconnect timer tries again a second later.
    }
}

}  // namespace

int RunOnPort(int argc, char** argv, const Options& options, std::vector<ScenarioAction> actions,
              std::FILE* out) {
    QCoreApplication app(argc, argv);

    TComPort port;
    if (!options.settingsPath.empty())
        port.ApplySettings(LoadPortSettings(options.settingsPath));
    port.SetPort(options.portName);

    DryRun run(options, std::move(actions), port, out);
    port.OnRxChar = [&](TComPort&, int count) { run.BytesArrived(count); };
    port.OnAfterOpen = [](TComPort& sender) { SetModemLinesAfterOpening(sender); };
    run.onReceive = [&](const std::string& chunk) { run.engine().AssembleReply(chunk); };
    run.onPortAction = [&](bool open) {
        if (open) {
            OpenSilently(port);
        } else {
            port.Close();
        }
    };

    OpenSilently(port);
    if (!run.SetUp())
        return 2;

    QTimer reconnect;
    reconnect.setInterval(1000);
    QObject::connect(&reconnect, &QTimer::timeout, [&] {
        if (!port.Connected())
            OpenSilently(port);
    });

    bool finished = false;
    bool inTick = false;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(run.engine().TickInterval());
    QObject::connect(&tick, &QTimer::timeout, [&] {
        // A tick that falls due while step 3 lets events run is merged into the running one.
        if (inTick)
            return;
        inTick = true;
        run.Tick([] { QCoreApplication::processEvents(); });
        inTick = false;
        finished = run.Finished();
        if (finished || run.tick() >= options.ticks)
            app.quit();
    });

    reconnect.start();
    tick.start();
    app.exec();
    // The final block shows the states as the last tick left them, like the virtual run; a reply
    // that reaches the driver while the loop winds down is not taken in by the close.
    port.OnRxChar = nullptr;
    port.Close();
    run.PrintFinalBlock(finished);
    return finished ? 0 : 3;
}

}  // namespace tarkelo::dryrun
