#pragma once

#include <cstdint>
#include <string>

namespace tarkelo::testing {

// A small production record whose every total is known, written through the real writer: seven
// runs from Friday 2026-03-06 to Thursday 2026-03-12 (UTC; the tests run with TZ=UTC), one of each
// ending, one of an unsaved job, one of a job whose name holds ';' and '"', and a last shift whose
// pieces per hour are 2, 3, 0, 2 from 12:00 (an hour without a piece, and a run after a break of
// seven hours that is left out of it). Two articles (K-200 retired) and four orders of them: two
// due the same day, one without a due date, one with good pieces and scrap, waiting, going, done
// and cancelled. False with `error` set when it cannot be written.
bool WriteKnownRecord(const std::string& path, std::string& error);

// A second small record, of runs made for orders (the first has none, and its whole outputs stay
// as they are): on Monday 2026-03-09 and Tuesday 03-10 (UTC), order Z-01 (K-100) stopped once,
// then interrupted and continued to its end (one batch of two rows), Z-02 (K-200) finished, a
// job loaded by hand between them, and Z-03 (K-100) still going; scrap booked on Z-01 on Tuesday
// and on Z-02 on Monday. Per order: Z-01 18 good, 2 scrap, 72,5 min worked, 2 runs; Z-02 4, 1,
// 20,0 min, 1 run; Z-03 2, 0, 0,0 min (going), 1 run.
bool WriteKnownOrderRecord(const std::string& path, std::string& error);

// Thursday 2026-03-12 16:00 UTC: "today" for the window's choices, in the week of Monday 03-09.
inline constexpr std::int64_t kKnownRecordNowMs = 1773331200000;

}  // namespace tarkelo::testing
