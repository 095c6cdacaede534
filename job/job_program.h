#pragma once

#include <cstdint>
#include <string_view>

#include "job/line_list.h"

namespace tarkelo {

// The whole line, ASCII letters upper-cased, equals "LOOP" / "ENDL".
bool IsLoopStart(std::string_view line);
bool IsLoopEnd(std::string_view line);

// The loop whose completed passes are the run's pieces, as the sequencer takes the running list.
// There is one loop register, so only a program with one ENDL line runs a known number of passes;
// with more, a later ENDL takes the register below 0 and the loop repeats until "STOP".
struct LoopSpan {
    // The line the loop end goes back to: the last LOOP line before it, or line 0 (where the
    // register's loop start stands from "Start").
    int start = -1;
    // The loop end that completes a piece: the ENDL that closes the first LOOP line (LOOP and ENDL
    // pairs inside it skipped), the first ENDL after that LOOP when none closes it, or an ENDL
    // that comes before any LOOP line. -1: the program has no loop end.
    int end = -1;
    // The ENDL lines the run can take (line 0 goes out as typed, whatever it reads).
    int loopEnds = 0;
};
LoopSpan FindLoop(const LineList& lines);

// Whether a run of `loop` with `cycles` read at "Start" comes to an end the status can foresee:
// one loop end at most, and a count of 1 or more. A count of 0 or less runs until the register
// wraps around 32 bits (2^32 passes and more): for a person, until "STOP".
bool RunEndKnown(const LoopSpan& loop, std::int32_t cycles);

}  // namespace tarkelo
