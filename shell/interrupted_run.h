#pragma once

#include <QObject>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "core/ordered_worker.h"
#include "record/production_record.h"
#include "run/run_journal.h"

class QWidget;

namespace tarkelo {

class RunEngine;
class SequencerControls;

// The window's run journal: kept beside the settings file from the first drawing on, and read at
// start-up, where a run that was interrupted (a crash, a kill, a power cut, the window closed
// during it) is offered for
// continuation. The piece counter of an unclean end comes from the journal, which was written at
// the last piece, rather than from Setup.ini, which is written when the window closes.
class InterruptedRun {
  public:
    InterruptedRun(RunEngine& engine, SequencerControls& controls)
        : engine_(engine), controls_(controls), diskWorker_(QStringLiteral("tarkelo-disk")) {}

    // FormShow, once the settings and the job file are loaded: reads the journal at `path`, takes
    // its counter after an unclean end and keeps the journal from now on (its write failures go to
    // `problem`); the owner adds Journal() to the engine's listeners. Returns the question to ask
    // when there is a run to continue, else an empty text. `lastRecorded` is the production
    // record's latest run (LatestRun), none without a record: the counter never starts below
    // what Setup.ini (already loaded), the journal or the record knows, and an offer whose
    // journal is behind them says so.
    std::string TakeOver(const std::string& path, ProblemSink problem,
                         const std::optional<RunRow>& lastRecorded = std::nullopt);
    // The journal TakeOver made; none before.
    RunJournal* Journal() const { return journal_.get(); }
    // The operator's answer: the run is put back, held (a refusal goes to the status line), or the
    // journal forgets it.
    void Answer(bool continueRun);
    // Asks TakeOver's question in a box whose default button (Enter) continues; Esc leaves the
    // question open, and "Zahodit" is asked once more.
    void Ask(QWidget& parent, const std::string& question);

    // The job file named in the journal from the next "Start" on.
    void SetJobFile(const std::string& name);
    // Whether a run is under way that closing the window would interrupt.
    bool RunGoing() const;
    // The window closes: written now, with the position of a run under way, which the next
    // start offers for continuation.
    void Closed();

  private:
    RunEngine& engine_;
    SequencerControls& controls_;
    // The journal's writes, off the tick; before journal_, which waits for it as it goes.
    OrderedWorker diskWorker_;
    std::unique_ptr<RunJournal> journal_;
    std::optional<RunPosition> offered_;
    bool found_ = false;  // a journal was there at start-up
};

}  // namespace tarkelo
