#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "run/run_ending.h"

namespace tarkelo {

// One run as the record holds it. Times are milliseconds since the Unix epoch (UTC); days and
// hours are counted in local time.
struct RunRow {
    std::int64_t id = 0;
    std::int64_t startedMs = 0;
    std::optional<std::int64_t> endedMs;
    RunEnding ending = RunEnding::Going;
    std::string jobFile;  // the job file's name at "Start", empty for an unsaved job
    std::string jobHash;  // FNV-1a (16 hex digits) of the lines that ran
    // The parameter fields' texts at "Start", keyed by their Setup.ini keys (Cyklu, a, b, delka,
    // K1, e, f), and the tick period in ms.
    std::vector<std::pair<std::string, std::string>> parameters;
    int intervalMs = 0;
    // None when the run's end is not known or its job has no loop end; for a continued run, what
    // was left of the batch.
    std::optional<std::int64_t> piecesPlanned;
    std::int64_t piecesMade = 0;
    std::int64_t pausedMs = 0;
    int linkLosses = 0;
    int lostCommandWarnings = 0;  // "mozna nedosel"
    // The interrupted run this one continued after a crash (the same batch), none for a run
    // begun with "Start".
    std::optional<std::int64_t> continues;
    // Of the pieces made, those during which a command was named "mozna nedosel" (read by
    // ProductionQuery::Runs).
    std::int64_t piecesUnsure = 0;
    // What the run was made for: the order's and its article's numbers, empty for a job loaded
    // by hand.
    std::string orderNumber;
    std::string article;
    bool operator==(const RunRow&) const = default;
};

// The file that belongs to a settings file: "Vyroba.sqlite" beside it, or, where the settings live
// in the user's config folder (`inConfigFolder`), in the user's data folder:
// $XDG_DATA_HOME/tarkelo/
// ($XDG_DATA_HOME when absolute, else ~/.local/share).
std::string RecordPathFor(const std::string& settingsPath, bool inConfigFolder);

}  // namespace tarkelo
