/*
 * Wires a DryRun to a SimulatedController through callbacks and ticks it until the job finishes or
 * the tick limit is reached. Chunks from onReceive and the controller's answers share one path,
 * which stores the bytes before announcing their number.
 */
#include "tools/dryrun/virtual_run.h"

#include "tools/dryrun/dry_run.h"
#include "tools/dryrun/simulated_controller.h"

namespace tarkelo::dryrun {

int RunVirtual(const Options& options, std::vector<ScenarioAction> actions, std::FILE* out) {
    SimulatedController controller(options.controllerAnswers);
    DryRun run(options, std::move(actions), controller, out);
    if (options.baud > 0)
        controller.SetLine(options.baud, [&run] { return run.virtualMs(); });

    auto receive = [&](const std::string& chunk) {
        controller.Receive(chunk);
        run.BytesArrived(static_cast<int>(chunk.size()));
    };
    run.onReceive = receive;
    run.onPortAction = [&](bool open) { controller.SetOpen(open); };
    run.onMotorAnswer = [&](int motor, const std::string& word) {
        controller.SetAnswer(motor, word);
    };

    controller.SetOpen(true);
    if (!run.SetUp())
        return 2;

    // The answer to a poll arrives at the next tick's step 3, while the port is open.
    auto deliverAnswer = [&] {
        // Taken even while the port is closed, so an answer due then is dropped instead of turning
        // up after reopening.
        const std::string answer = controller.TakeAnswer();
        if (!answer.empty() && controller.Connected())
            receive(answer);
    };
    bool finished = false;
    // A job that finishes on the last allowed tick still returns 0.
    while (run.tick() < options.ticks && !finished) {
        run.Tick(deliverAnswer);
        finished = run.Finished();
    }
    run.PrintFinalBlock(finished);
    return finished ? 0 : 3;
}

}  // namespace tarkelo::dryrun
