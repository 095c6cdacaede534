#include "tools/dryrun/scenario.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace tarkelo::dryrun {
namespace {

using Kind = ScenarioAction::Kind;

TEST(Scenario, ParsesEveryActionAndKeepsFileOrderWithinATick) {
    // The ticks are written as 5, 3, 5, 5, 2, 4, 4, 6, 6 and come back as 2, 3, 4, 4, 5, 5, 5, 6,
    // 6, so the sort must be stable. The CR after `Dal` must not become part of the name.
    const auto actions = ParseScenario(
        "# comment\n"
        "\n"
        "5 rx M1=OK*\\r\\n\n"
        "3 press Dal\r\n"
        "5 set Edita 12 abc\n"
        "5 set Editb\n"
        "2 select -1\n"
        "4 port closed\n"
        "4 fail-write\n"
        "6 interval 10\n"
        "6 motor 2 ERROR\n");
    ASSERT_EQ(actions.size(), 9u);
    EXPECT_EQ(actions[0].kind, Kind::Select);
    EXPECT_EQ(actions[0].index, -1);
    EXPECT_EQ(actions[1].kind, Kind::Press);
    EXPECT_EQ(actions[1].name, "Dal");
    EXPECT_EQ(actions[2].kind, Kind::Port);
    EXPECT_EQ(actions[2].name, "closed");
    EXPECT_EQ(actions[3].kind, Kind::FailWrite);
    EXPECT_EQ(actions[4].kind, Kind::Rx);
    EXPECT_EQ(actions[4].text, "M1=OK*\r\n");
    EXPECT_EQ(actions[5].kind, Kind::Set);
    EXPECT_EQ(actions[5].name, "Edita");
    EXPECT_EQ(actions[5].text, "12 abc");
    EXPECT_EQ(actions[6].text, "");
    EXPECT_EQ(actions[7].kind, Kind::Interval);
    EXPECT_EQ(actions[7].index, 10);
    EXPECT_EQ(actions[8].kind, Kind::Motor);
    EXPECT_EQ(actions[8].index, 2);
    EXPECT_EQ(actions[8].name, "ERROR");
}

TEST(Scenario, ActionsAfterATickComeAfterThoseInsideIt) {
    const auto actions = ParseScenario(
        "3+ press STOP\n"
        "4 press Dal\n"
        "3 press Pauza\n"
        "3+ press Restart\n");
    ASSERT_EQ(actions.size(), 4u);
    const struct {
        long long tick;
        bool afterTick;
        const char* name;
    } expected[] = {
        {3, false, "Pauza"}, {3, true, "STOP"}, {3, true, "Restart"}, {4, false, "Dal"}};
    for (std::size_t i = 0; i < actions.size(); ++i) {
        EXPECT_EQ(actions[i].tick, expected[i].tick) << i;
        EXPECT_EQ(actions[i].afterTick, expected[i].afterTick) << i;
        EXPECT_EQ(actions[i].name, expected[i].name) << i;
    }
}

TEST(Scenario, MalformedLinesNameTheirLineNumber) {
    const char* bad[] = {"x press Start", "0 press Start",  "1 press Go",    "1 jump",
                         "1 set Editc 5", "1 select two",   "1 port ajar",   "1 rx \\q",
                         "1 interval 0",  "1 motor 4 OK",   "1 motor 2 ok",  "1 motor 2",
                         "+ press STOP",  "1++ press STOP", "0+ press STOP", "+1 press STOP"};
    for (const char* line : bad) {
        try {
            ParseScenario(std::string("# first\n") + line + "\n");
            ADD_FAILURE() << "accepted: " << line;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("scenario line 2"), std::string::npos) << line;
        }
    }
}

}  // namespace
}  // namespace tarkelo::dryrun
