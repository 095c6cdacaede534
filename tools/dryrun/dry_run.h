#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "link/traffic_log.h"
#include "run/run_engine.h"
#include "run/run_journal.h"
#include "tools/dryrun/dry_run_controls.h"
#include "tools/dryrun/frame_printer.h"
#include "tools/dryrun/options.h"
#include "tools/dryrun/scenario.h"

namespace tarkelo::dryrun {

// One dry run: the window's controls kept in memory, the run engine the window runs, a channel to
// a controller, the scenario, and the printing of frames and of the final block.
class DryRun {
  public:
    // `port` is the controller's side: the simulated one, or a real serial port.
    DryRun(const Options& options, std::vector<ScenarioAction> actions, ByteChannel& port,
           std::FILE* out);

    // Set-up before tick 1, as at the window's start-up. Returns false when the job file cannot
    // be read or a settings or journal file is refused (its message then is on stderr).
    bool SetUp();
    // One tick. `delivered` runs first at step 3 (the controller's answers), then the actions
    // of this tick.
    void Tick(const std::function<void()>& delivered);
    // True when the run is over: "Start" enabled, no line selected, nothing pending and no
    // scenario action left.
    bool Finished() const;
    // The receive event: `count` bytes are waiting on the port.
    void BytesArrived(int count);
    void PrintFinalBlock(bool finished);

    long long tick() const { return tick_; }
    // The virtual time: the sum of the tick periods so far.
    long long virtualMs() const { return virtualMs_; }
    RunEngine& engine() { return engine_; }
    DryRunControls& controls() { return controls_; }
    // Called when a scenario action opens or closes the port.
    std::function<void(bool open)> onPortAction;
    // Called with the bytes of an `rx` action while the port is open.
    std::function<void(const std::string& bytes)> onReceive;
    // Called when a scenario action changes what a motor answers to its polls (OK, BUSY, ERROR).
    std::function<void(int motor, const std::string& word)> onMotorAnswer;

  private:
    // --resume: the journal's run put back instead of "Start"; false with a message on stderr.
    bool Resume();
    void RunAction(const ScenarioAction& action);
    // The actions of the current tick inside it (at step 3) or after it; false when there were
    // none.
    bool RunActions(bool afterTick);
    void Press(const std::string& button);
    // Runs one handler; an error that escapes it is printed and the run goes on.
    void Guarded(const std::function<void()>& handler);
    // Hands the port's opening or loss to the engine, in virtual time. Runs at step 3 of each
    // tick, so the port counts at the same tick on a real port as in virtual time.
    void ObserveLink();

    const Options& options_;
    std::vector<ScenarioAction> actions_;
    std::size_t nextAction_ = 0;
    std::FILE* out_;
    long long tick_ = 0;
    long long virtualMs_ = 0;  // the sum of the tick periods so far
    bool inTick_ = false;
    bool bytesBetweenTicks_ = false;

    DryRunControls controls_;
    NoTrafficLog log_;
    PrintingChannel channel_;
    RunEngine engine_;
    std::unique_ptr<RunJournal> journal_;  // --journal
    bool portSeenOpen_ = false;
};

}  // namespace tarkelo::dryrun
