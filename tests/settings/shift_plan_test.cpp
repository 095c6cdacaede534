// The shift plan of [Smeny]: everyday shifts and breaks, over midnight, weekday entries that drop
// or change a day, and bad entries named while the rest of the plan is kept.
#include "settings/shift_plan.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tarkelo {
namespace {

// Minutes since midnight, the unit of both ends of a ClockSpan: 6:00 is 360 and 22:00 is 1320.
constexpr int Hm(int hour, int minute) {
    return hour * 60 + minute;
}

// Monday first, as the plan keeps its days.
using PlanWeek = std::array<std::optional<ClockSpan>, kDaysOfWeek>;

PlanWeek EveryDayOf(ClockSpan span) {
    PlanWeek week;
    week.fill(span);
    return week;
}

// Takes the week by value, so calls can be nested and the week passed in stays unchanged. The day
// counts from Monday as 0 and is not checked, so it must lie within 0 to 6; nullopt means no span
// that day.
PlanWeek With(PlanWeek week, int day, std::optional<ClockSpan> span) {
    week[day] = span;
    return week;
}

struct PlanCase {
    const char* name;
    const char* ini;
    std::vector<PlanEntry> shifts;
    std::vector<PlanEntry> breaks;
    // Compared as a list, so the order of the messages matters as well as their wording.
    std::vector<std::string> problems;
};

TEST(ShiftPlan, EntriesAreReadDayByDayAndBadOnesNamedWhileTheRestIsKept) {
    const ClockSpan morning{Hm(6, 0), Hm(14, 0)};
    const ClockSpan night{Hm(22, 0), Hm(6, 0)};
    const ClockSpan snack{Hm(10, 0), Hm(10, 30)};
    // An everyday entry fills all seven days, then a weekday entry replaces its day, or drops it
    // when empty. A bad weekday entry changes nothing: Smena2.So is refused and Saturday keeps
    // 14:00-22:00. Hours may have one digit, minutes need two, and 24:00 is refused. Problems come
    // by entry number with the shift ahead of the break, so Prestavka1 follows Smena1 although it
    // is written last.
    const PlanCase cases[] = {
        {"no section", "[Port]\r\nCOM=1\r\n", {}, {}, {}},
        {"two shifts and a break",
         "[Smeny]\r\nSmena1=06:00-14:00\r\nSmena2=14:00-22:00\r\nPrestavka1=10:00-10:30\r\n",
         {{1, EveryDayOf(morning)}, {2, EveryDayOf({Hm(14, 0), Hm(22, 0)})}},
         {{1, EveryDayOf(snack)}},
         {}},
        {"over midnight, blanks and one-digit hours",
         "[smeny]\nsmena3 = 22:00 - 6:00\n",
         {{3, EveryDayOf(night)}},
         {},
         {}},
        {"Saturday dropped, Sunday changed",
         "[Smeny]\nSmena1=06:00-14:00\nSmena1.So=\nSmena1.Ne=08:00-12:00\n",
         {{1, With(With(EveryDayOf(morning), 5, std::nullopt), 6, ClockSpan{Hm(8, 0), Hm(12, 0)})}},
         {},
         {}},
        {"a shift on one weekday only",
         "[Smeny]\nSmena4.Pa=12:00-16:00\n",
         {{4, With(PlanWeek{}, 4, ClockSpan{Hm(12, 0), Hm(16, 0)})}},
         {},
         {}},
        {"a break dropped on Monday",
         "[Smeny]\nSmena1=06:00-14:00\nPrestavka2=10:00-10:30\nPrestavka2.Po=\n",
         {{1, EveryDayOf(morning)}},
         {{2, With(EveryDayOf(snack), 0, std::nullopt)}},
         {}},
        {"every day dropped leaves no shift",
         "[Smeny]\nSmena1=06:00-14:00\nSmena1.Po=\nSmena1.Ut=\nSmena1.St=\nSmena1.Ct=\n"
         "Smena1.Pa=\nSmena1.So=\nSmena1.Ne=\n",
         {},
         {},
         {}},
        {"bad entries named, good ones kept",
         "[Smeny]\nSmena1=6-14\nSmena2=14:00-22:00\nSmena2.So=7:0-12:00\nSmena3=24:00-06:00\n"
         "Smena5=08:00-08:00\nPrestavka1=10:60-11:00\n",
         {{2, EveryDayOf({Hm(14, 0), Hm(22, 0)})}},
         {},
         {"Smena1 \"6-14\" neni cas HH:MM-HH:MM", "Prestavka1 \"10:60-11:00\" neni cas HH:MM-HH:MM",
          "Smena2.So \"7:0-12:00\" neni cas HH:MM-HH:MM",
          "Smena3 \"24:00-06:00\" neni cas HH:MM-HH:MM",
          "Smena5 \"08:00-08:00\" zacina a konci ve stejny cas"}},
        {"a bad weekday entry keeps the everyday one for that day",
         "[Smeny]\nSmena1=06:00-14:00\nSmena1.Ut=zitra\n",
         {{1, EveryDayOf(morning)}},
         {},
         {"Smena1.Ut \"zitra\" neni cas HH:MM-HH:MM"}},
    };
    for (const PlanCase& c : cases) {
        const ShiftPlanReading reading = ReadShiftPlan(ProfileText(c.ini));
        EXPECT_EQ(reading.plan.shifts, c.shifts) << c.name;
        EXPECT_EQ(reading.plan.breaks, c.breaks) << c.name;
        EXPECT_EQ(reading.problems, c.problems) << c.name;
        // A plan is expected to be empty exactly when it has no shifts, which includes a shift
        // whose seven days were all dropped.
        EXPECT_EQ(reading.plan.Empty(), c.shifts.empty()) << c.name;
    }
}

TEST(ShiftPlan, ASpanEndingAtOrBeforeItsStartEndsTheNextDay) {
    // The result is used without a check, so these texts must parse. 23:59-00:00 runs from minute
    // 1439 to minute 0, so its end belongs to the next day.
    EXPECT_TRUE(ParseClockSpan("22:00-06:00")->EndsNextDay());
    EXPECT_TRUE(ParseClockSpan("23:59-00:00")->EndsNextDay());
    EXPECT_FALSE(ParseClockSpan("00:00-23:59")->EndsNextDay());
}

}  // namespace
}  // namespace tarkelo
