#pragma once

// What the store tests read back: the status line as drawn, and the pieces the production record
// holds of its latest run.
#include <cstdint>
#include <string>
#include <vector>

#include "record/record_database.h"
#include "record/record_store.h"
#include "window_fixture.h"

namespace tarkelo::testing {

inline QString StatusText(SimulatedMachine& m) {
    m.form->UpdateStatus();
    return m.form->StatusBar().StatusLabel()->PlainText();
}

inline std::vector<std::int64_t> PiecesOfLatestRun(const std::string& record) {
    RecordDatabase db;
    if (!db.Open(record, RecordDatabase::Mode::Read))
        return {};
    const std::vector<RunRow> runs = ReadRuns(db.Db());
    return runs.empty() ? std::vector<std::int64_t>{} : ReadPieceTimes(db.Db(), runs.front().id);
}

}  // namespace tarkelo::testing
