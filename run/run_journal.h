#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "run/run_events.h"
#include "run/run_position.h"

namespace tarkelo {

class RunEngine;

// How the last run ended, as the journal says.
enum class RunEnd {
    Going,     // neither finished nor stopped nor closed: interrupted if found at start-up
    Finished,  // "Hotovo"
    Stopped,   // "STOP", or a continuation the operator declined
    Closed,    // the window was closed
};

// "bezi", "hotovo", "stop", "zavreno": the names the journal file uses.
const char* RunEndName(RunEnd end);

// The run journal's content: the piece counter and, while a run has one, its position at the
// first line of the piece under way.
struct JournalRecord {
    RunEnd end = RunEnd::Closed;
    std::int64_t pieces = 0;  // the "Kusu" counter
    std::string jobFile;      // the job file's name when "Start" was pressed, for the operator
    std::optional<RunPosition> position;
    bool operator==(const JournalRecord&) const = default;
};

// The journal as text: a first line naming the format, one key=value a line (bytes outside
// printable ASCII and '%' as %XX), and a last line with the fingerprint of all before it, so that
// a damaged file is told from a whole one.
std::string FormatJournal(const JournalRecord& record);
// Nothing, with `error` set, for a file that is not a whole journal of this format.
std::optional<JournalRecord> ParseJournal(std::string_view text, std::string& error);

// The journal file beside the settings file in use.
std::string JournalPathFor(const std::string& settingsPath);

// Keeps the journal file up to date from the run's events: at "Start", at every completed piece
// and at every run-control press it replaces the file (atomically, flushed to disk with its
// folder) with the position at the first line of the piece under way and the piece counter. A
// write that fails does not stop the run: the error is kept for the owner to show once.
class RunJournal final : public RunEvents {
  public:
    RunJournal(std::string path, RunEngine& engine) : path_(std::move(path)), engine_(engine) {}

    // The job file named in the record from the next "Start" on.
    void SetJobFile(std::string name) { jobFile_ = std::move(name); }
    // The window closes (`end` Closed), the operator declined a continuation (Stopped) or reset
    // the counter: written now.
    void Record(RunEnd end);
    // Writes the record as it stands (the counter changed).
    void Update() { Write(); }
    // The last write's failure, once; empty when there was none since the last call.
    std::string TakeError();
    const std::string& Path() const { return path_; }
    // Whether this journal wrote its file since it was made.
    bool Written() const { return written_; }

    void RunStarted(const LoopSpan& loop, std::int32_t cycles) override;
    void LineAdvanced() override {}
    void PassCompleted() override;
    void RunFinished() override;
    void PausePressed(bool) override { Write(); }
    void RestartPressed() override;
    void StopPressed() override;
    void DalPressed() override { Write(); }
    void RunHeld(HoldReason) override { Write(); }
    void CommandWritten(std::string_view) override {}
    void PortOpened() override {}
    void PortClosed(bool) override {}
    void ReplyReceived(int, MotorStatus) override {}

  private:
    void TakePosition();
    void Write();

    std::string path_;
    RunEngine& engine_;
    std::string jobFile_;
    JournalRecord record_;
    std::string error_;
    bool errorShown_ = false;
    bool written_ = false;
};

}  // namespace tarkelo
