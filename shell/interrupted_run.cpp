#include "shell/interrupted_run.h"

#include <sys/stat.h>

#include <QMessageBox>
#include <QPushButton>
#include <algorithm>
#include <cerrno>
#include <ctime>

#include "core/file_content.h"
#include "core/file_trust.h"
#include "job/job_program.h"
#include "run/run_engine.h"
#include "run/sequencer.h"
#include "shell/error_box.h"

namespace tarkelo {

namespace {

// When the journal at `path` was last written, local time: "14:03:22 31.01.2024".
std::string WrittenAt(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return "?";
    std::tm local{};
    localtime_r(&info.st_mtime, &local);
    char text[32];
    std::strftime(text, sizeof text, "%H:%M:%S %d.%m.%Y", &local);
    return text;
}

}  // namespace

std::string InterruptedRun::TakeOver(const std::string& path, ProblemSink problem,
                                     const std::optional<RunRow>& lastRecorded) {
    journal_ = std::make_unique<RunJournal>(path, engine_, std::move(problem), &diskWorker_);

    FileError readError;
    const std::optional<std::string> text = ReadRegularFile(path, readError);
    if (!text) {
        // A journal planted by another user is told of and never offered; its writes are refused
        // the same way and go to `problem`.
        if (Result<void, FileError> trusted = CheckFileTrust(path); !trusted) {
            engine_.Status().SetNote(trusted.error().text);
            return {};
        }
        if (readError.number == ENOENT)
            return {};  // no journal yet: nothing was interrupted
    }
    found_ = true;
    // A directory, a FIFO or a device in the journal's place is no journal, but it is said: the
    // run it stands for may have been interrupted.
    const Result<JournalRecord> record =
        text ? ParseJournal(*text) : Result<JournalRecord>(Failure{readError.text});
    if (!record) {
        engine_.Status().SetNote("Zaznam o behu " + path + " nelze precist: " + record.error());
        return {};
    }
    // Setup.ini's counter was written with the journal's when the window closed, and after any
    // other end the journal's is the later one, unless a write of it failed: then Setup.ini's
    // (written at the close) or the record's pieces of the run may be ahead. The counter takes
    // the highest, so that it never goes back.
    std::int64_t known = std::max(engine_.Pieces().Get(), record->pieces);
    std::int64_t recordedPieces = -1;  // the record's pieces of the journal's run, when it has it
    if (lastRecorded && record->position &&
        lastRecorded->jobHash == record->position->jobFingerprint) {
        recordedPieces = lastRecorded->piecesMade;
        known = std::max(known, record->pieces + recordedPieces - record->position->passesDone);
    }
    engine_.Pieces().Set(known);
    journal_->SetJobFile(record->jobFile);
    // A window closed during a run left its position, as a crash does: the run is offered too.
    if ((record->end != RunEnding::Going && record->end != RunEnding::Closed) || !record->position)
        return {};

    const RunPosition& position = *record->position;
    const LineList lines = controls_.EditorLines();
    if (const Result<void> checked = Sequencer::CheckContinuation(position, lines); !checked) {
        engine_.Status().SetNote("Preruseny beh nelze navazat: " + checked.error());
        return {};
    }
    std::string where;
    if (FindLoop(lines).end >= 0) {
        // The journal's pass count stops one short of its maximum, so the piece under way is
        // always one more, never a wrapped number.
        where = "u kusu " + std::to_string(position.passesDone + 1);
        if (position.cycles > 0)
            where += " z " + std::to_string(position.cycles);
    } else {
        where = "na radku " + std::to_string(position.selection + 1) + " z " +
                std::to_string(position.jobLines);
    }
    if (known > record->pieces) {
        // Continuing makes again what was made after the journal's last write: the operator
        // decides knowing that.
        where += " (pocet muze byt nizsi: zurnal nebyl zapsan od " + WrittenAt(path);
        if (recordedPieces > position.passesDone)
            where += ", zaznam vyroby zna " + std::to_string(recordedPieces) + " kusu";
        where += ")";
    }
    offered_ = position;
    return "Beh ulohy " + record->jobFile + " byl prerusen " + where +
           ".\nPokracovat v nem od zacatku tohoto kusu? Beh stoji, dokud nestisknete Pauza.";
}

void InterruptedRun::Ask(QWidget& parent, const std::string& question) {
    QMessageBox box(&parent);
    box.setObjectName(QStringLiteral("ContinueBox"));
    box.setWindowTitle(QStringLiteral("Preruseny beh"));
    box.setIcon(QMessageBox::Question);
    box.setText(MessageToQString(question));
    QPushButton* go = box.addButton(QStringLiteral("Pokracovat"), QMessageBox::AcceptRole);
    // Neither Esc nor the box's close button answers: Esc is STOP to the operator, and a batch
    // is thrown away only by "Zahodit" and its confirmation. A box with no reject-role button
    // has no escape button.
    QPushButton* discard = box.addButton(QStringLiteral("Zahodit"), QMessageBox::DestructiveRole);
    box.setDefaultButton(go);
    for (;;) {
        box.exec();
        if (box.clickedButton() == discard &&
            !AskYesNo(&parent, "DiscardRunBox",
                      "Opravdu zahodit preruseny beh? Pocet kusu zustane."))
            continue;  // the offer stays
        // A box closed with no button (only the program closes it so) declines, as it always did.
        Answer(box.clickedButton() == go);
        return;
    }
}

void InterruptedRun::Answer(bool continueRun) {
    if (!offered_)
        return;
    const RunPosition position = *std::exchange(offered_, std::nullopt);
    if (!continueRun) {
        journal_->Record(RunEnding::Stopped);
        return;
    }
    if (const Result<void> continued = engine_.Continue(position); !continued)
        engine_.Status().SetNote("Preruseny beh nelze navazat: " + continued.error());
}

void InterruptedRun::SetJobFile(const std::string& name) {
    if (journal_)
        journal_->SetJobFile(name);
}

bool InterruptedRun::RunGoing() const {
    return journal_ && journal_->RunGoing();
}

void InterruptedRun::Closed() {
    if (!journal_)
        return;
    // A window that never ran and found no journal leaves none behind; the writes asked for
    // before tell whether it wrote one.
    journal_->Flush();
    if (found_ || journal_->Written())
        journal_->Record(RunEnding::Closed);
}

}  // namespace tarkelo
