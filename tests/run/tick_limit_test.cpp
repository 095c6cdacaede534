// The serial line's limit on the tick period: the shortest tick at which a poll and its reply both
// cross the line, per baud rate, and the status line's red field below it.
#include <gtest/gtest.h>

#include <string>

#include "link/baud_rates.h"
#include "run/run_status.h"
#include "run/tick_period.h"

namespace tarkelo {
namespace {

TEST(TickLimit, ShortestTickPerBaudRate) {
    struct Row {
        int bitsPerSecond;
        int shortestMs;
    };
    // 4800 Bd: 120 bits take 25 ms, so 20 ms never steps and 30 ms runs at full pace.
    const Row rows[] = {{110, 1100}, {300, 400},  {600, 200},   {1200, 100},  {2400, 50},
                        {4800, 30},  {9600, 20},  {14400, 10},  {19200, 10},  {38400, 10},
                        {56000, 10}, {57600, 10}, {115200, 10}, {128000, 10}, {256000, 10},
                        {12000, 10}, {11999, 20}, {0, 0},       {-4800, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.bitsPerSecond);
        EXPECT_EQ(tick_period::ShortestMs(row.bitsPerSecond), row.shortestMs);
    }
}

// At every rate of the port's table the shortest tick holds the poll and the reply, and one step
// less does not (except where one step is already enough).
TEST(TickLimit, ShortestTickIsTheFirstStepThatHoldsBothFrames) {
    for (int i = static_cast<int>(BaudRate::brCustom); i <= static_cast<int>(BaudRate::br256000);
         ++i) {
        const int bps = BaudRateBitsPerSecond(static_cast<BaudRate>(i));
        SCOPED_TRACE(bps);
        const double frameMs = (tick_period::kPollBytes + tick_period::kReplyBytes) *
                               tick_period::kBitsPerByte * 1000.0 / bps;
        const int shortest = tick_period::ShortestMs(bps);
        EXPECT_EQ(shortest % tick_period::kStepMs, 0);
        EXPECT_GE(shortest, frameMs);
        if (shortest > tick_period::kStepMs) {
            EXPECT_LT(shortest - tick_period::kStepMs, frameMs);
        }
    }
}

TEST(TickLimit, StatusSaysSoOnlyBelowTheLimit) {
    struct Row {
        int tickMs;
        int bitsPerSecond;
        std::string text;
    };
    const Row rows[] = {
        {10, 4800, "Pauza 10 ms je kratsi nez odpoved motoru pri 4800 Bd (nejmene 30 ms)"},
        {20, 4800, "Pauza 20 ms je kratsi nez odpoved motoru pri 4800 Bd (nejmene 30 ms)"},
        {30, 4800, ""},
        {300, 4800, ""},
        {10, 9600, "Pauza 10 ms je kratsi nez odpoved motoru pri 9600 Bd (nejmene 20 ms)"},
        {20, 9600, ""},
        {10, 19200, ""},
        {1000, 110, "Pauza 1000 ms je kratsi nez odpoved motoru pri 110 Bd (nejmene 1100 ms)"},
        {10, 0, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.tickMs) + " ms at " + std::to_string(row.bitsPerSecond));
        EXPECT_EQ(TickTooShortText(row.tickMs, row.bitsPerSecond), row.text);
    }
}

}  // namespace
}  // namespace tarkelo
