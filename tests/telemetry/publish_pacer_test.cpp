/*
 * Plays scripted offers against a PublishPacer on a clock of plain numbers, and checks the waits a
 * ReconnectBackoff hands out. A step may first announce a new connection, then may offer a
 * message, and last takes what is due at its time. One pacer lives through all the steps of a
 * case, so what a step gives depends on those before it. No real time passes: the moment comes in
 * through Take.
 */
#include "telemetry/publish_pacer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarkelo {
namespace {

// One step of a pacer's life: at `atMs`, offer `offer` (unless empty) and then take what is due.
struct Step {
    std::int64_t atMs;
    const char* offer;       // nullptr: nothing offered
    const char* sent;        // what Take gives then; nullptr: nothing
    bool sendAgain = false;  // a new connection before the offer
};

struct PacerCase {
    const char* name;
    std::vector<Step> steps;
};

void PrintTo(const PacerCase& c, std::ostream* os) {
    *os << c.name;
}

// The times are written for a gap of 250 ms, counted from the last message sent: "a" goes at 0,
// "b" offered at 100 is still held at 249 and goes at 250. A change of kStatusGapMs needs new
// times here.
const PacerCase kPacerCases[] = {
    {"FirstGoesAtOnce", {{0, "a", "a"}}},
    {"NothingOfferedNothingSent", {{0, nullptr, nullptr}, {1000, nullptr, nullptr}}},
    {"AChangeWithinTheGapWaitsForIt",
     {{0, "a", "a"}, {100, "b", nullptr}, {249, nullptr, nullptr}, {250, nullptr, "b"}}},
    {"SupersededChangesAreDroppedTheLastKept",
     {{0, "a", "a"},
      {10, "b", nullptr},
      {20, "c", nullptr},
      {30, "d", nullptr},
      {260, nullptr, "d"},
      {600, nullptr, nullptr}}},
    {"TheSameMessageIsNotSentAgain", {{0, "a", "a"}, {300, "a", nullptr}, {600, "a", nullptr}}},
    {"BackToWhatWasSentBeforeTheGapEndsSendsNothing",
     {{0, "a", "a"}, {10, "b", nullptr}, {20, "a", nullptr}, {300, nullptr, nullptr}}},
    {"AfterALongQuietAChangeGoesAtOnce", {{0, "a", "a"}, {5000, "b", "b"}}},
    {"ANewConnectionGetsTheLastAgain",
     {{0, "a", "a"}, {1000, nullptr, "a", true}, {2000, nullptr, nullptr}}},
    {"ANewConnectionDoesNotBringBackAnOlderOne",
     {{0, "a", "a"}, {100, "b", nullptr, true}, {250, nullptr, "b"}, {600, nullptr, nullptr}}},
    {"ANewConnectionBeforeAnythingWasSent", {{0, nullptr, nullptr, true}, {10, "a", "a"}}},
};

class Pacer : public ::testing::TestWithParam<PacerCase> {};

TEST_P(Pacer, SendsChangesAtMostFourASecondAndAlwaysTheLast) {
    PublishPacer pacer(kStatusGapMs);
    for (const Step& step : GetParam().steps) {
        if (step.sendAgain)
            pacer.SendAgain();
        if (step.offer != nullptr)
            pacer.Offer(step.offer);
        const std::optional<std::string> sent = pacer.Take(step.atMs);
        // Both sides fall back to the same text, so a missing message and a sent one compare as
        // plain strings; no case may offer that text itself.
        EXPECT_EQ(sent.value_or("(nothing)"), step.sent ? step.sent : "(nothing)")
            << "at " << step.atMs << " ms";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Pacer, ::testing::ValuesIn(kPacerCases),
                         [](const auto& info) { return info.param.name; });

TEST(Pacer, SaysWhenTheWaitingMessageIsDue) {
    PublishPacer pacer(kStatusGapMs);
    EXPECT_FALSE(pacer.DueAt());
    pacer.Offer("a");
    ASSERT_TRUE(pacer.DueAt());
    // The time given here starts the gap, which is why "b" below is due at 1000 plus the gap,
    // although it is offered with no time of its own.
    ASSERT_TRUE(pacer.Take(1000));
    EXPECT_FALSE(pacer.DueAt());
    pacer.Offer("b");
    EXPECT_EQ(pacer.DueAt(), 1000 + kStatusGapMs);
}

TEST(ReconnectBackoff, DoublesUpToTheLongestAndStartsOverAfterAConnection) {
    ReconnectBackoff backoff;
    std::vector<std::int64_t> waits;
    // Nine waits reach past the limit: five doublings lead from 500 to 16000, the next would give
    // 32000 and is cut to 30000, and the last two show that it stays there.
    for (int i = 0; i < 9; ++i) waits.push_back(backoff.Next());
    EXPECT_EQ(waits,
              (std::vector<std::int64_t>{500, 1000, 2000, 4000, 8000, 16000, 30000, 30000, 30000}));
    backoff.Reset();
    EXPECT_EQ(backoff.Next(), ReconnectBackoff::kFirstMs);
}

}  // namespace
}  // namespace tarkelo
