// OEE per shift from records written through the real writer, each case's four figures worked out
// here from its raw rows by the definitions: a plain shift, breaks, over midnight, both clock
// changes (the process runs with TZ=Europe/Prague), scrap, and a run without an article judged by
// its job's best sustained rate.
#include "record/oee.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "record/articles.h"
#include "record/orders.h"
#include "record/production_days.h"
#include "record/record_store.h"
#include "temp_dir.h"

namespace tarkelo {
namespace {

using testing::TempDir;

constexpr std::int64_t kSecondMs = 1000;
constexpr std::int64_t kMinuteMs = 60 * kSecondMs;
constexpr std::int64_t kHourMs = 60 * kMinuteMs;
constexpr std::int64_t kDayMs = 24 * kHourMs;

// Milliseconds of a UTC date and time, by the civil calendar alone (no time zone involved): the
// cases give the shifts' ends as UTC instants worked out by hand from Prague's clock.
constexpr std::int64_t Utc(int year, int month, int day, int hour, int minute) {
    // January and February count as months of the year before. The year then starts in March and a
    // leap day is its last day, so it shifts no other month.
    year -= month <= 2;
    // Plain division is enough for years from 0 on; a negative year would round the wrong way.
    const int era = year / 400;
    const int yearOfEra = year - era * 400;
    // Months are numbered from March = 0 to February = 11, and (153 * m + 2) / 5 gives the days
    // before month m: 0 for March, 31 for April, 306 for January.
    const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // 400 years have 146097 days, and 719468 lie between 0000-03-01 and 1970-01-01. For
    // 2026-03-06: era 5, day 9501 of it, 730485 + 9501 - 719468 = 20518 days.
    const std::int64_t days = std::int64_t(era) * 146097 + dayOfEra - 719468;
    return days * kDayMs + hour * kHourMs + minute * kMinuteMs;
}
static_assert(Utc(1970, 1, 1, 0, 0) == 0);
// The same instant as kMarch6 in the known record, so both files agree on the calendar.
static_assert(Utc(2026, 3, 6, 0, 0) == 1772755200000);

// One run and its evenly spaced pieces: piece n, from 0, is made at firstPieceMs + n *
// pieceEveryMs. Nothing keeps the pieces within the run, so a case has to choose numbers that fit.
struct OeeCaseRun {
    std::int64_t startedMs;
    std::int64_t endedMs;
    std::int64_t pausedMs;
    std::int64_t firstPieceMs;
    std::int64_t pieceEveryMs;
    int pieces;
    const char* article;  // empty: a job loaded by hand
    const char* jobHash;
    const char* order;  // empty: made for none
};
struct OeeCaseScrap {
    const char* order;
    std::int64_t pieces;
    std::int64_t bookedMs;
};
// Half-open: a piece or a booking exactly at fromMs is inside, one exactly at toMs is not.
struct OeeCaseWindow {
    std::int64_t fromMs;
    std::int64_t toMs;
};

// What is written, and the window and breaks it is judged by. The last two are given as UTC
// instants and not derived from the plan's text, so a mistake in reading the plan cannot also slip
// into the expected figures.
struct OeeCase {
    const char* name;
    const char* plan;
    const char* day;  // the local day the shift starts on
    int shift;
    OeeCaseWindow expectedShift;             // its start and end, UTC
    std::vector<OeeCaseWindow> breaks;       // the planned breaks' parts inside it, UTC
    std::vector<OeeCaseRun> runs;            // in the order they are written
    std::vector<OeeCaseScrap> scrap;         // booked after the runs
    std::vector<std::size_t> idealFromRuns;  // of each run, which run's worked time per piece is
                                             // its ideal time (none: its article's)
    bool estimated;
};

// Serves both as the ideal time of K-1 in the record and as the default in ByTheDefinitions, so
// the two sides use one value.
constexpr double kArticleIdealS = 50.0;

// Returns nothing because ASSERT_* needs a void function. A failed assertion leaves only this
// function, so the caller has to look for it.
void WriteCase(const std::string& path, const OeeCase& c) {
    RecordStore store;
    ASSERT_TRUE(store.Open(path)) << store.Error();
    Article article;
    article.number = "K-1";
    article.jobText = "A=1\r\n";
    article.idealPieceSeconds = kArticleIdealS;
    ASSERT_TRUE(AddArticle(store.Db(), article)) << c.name;
    Order order;
    order.number = "Z-1";
    order.article = "K-1";
    // Far above the pieces of any case, so no run comes near filling the order.
    order.quantity = 100000;
    ASSERT_TRUE(AddOrder(store.Db(), order)) << c.name;
    for (const OeeCaseRun& run : c.runs) {
        RunRow row;
        row.startedMs = run.startedMs;
        row.jobHash = run.jobHash;
        row.article = run.article;
        row.orderNumber = run.order;
        const std::optional<std::int64_t> id = store.BeginRun(row);
        ASSERT_TRUE(id) << store.Error();
        row.id = *id;
        for (int n = 0; n < run.pieces; ++n) {
            ASSERT_TRUE(store.AddPiece(*id, n + 1, run.firstPieceMs + n * run.pieceEveryMs,
                                       PieceMarks{false, run.order}))
                << store.Error();
        }
        row.endedMs = run.endedMs;
        row.ending = RunEnding::Finished;
        row.piecesMade = run.pieces;
        row.pausedMs = run.pausedMs;
        ASSERT_TRUE(store.UpdateRun(row)) << store.Error();
    }
    // Only after the runs, as scrap is booked against an order whose pieces are already made.
    for (const OeeCaseScrap& scrap : c.scrap)
        ASSERT_TRUE(BookScrap(store.Db(), scrap.order, scrap.pieces, scrap.bookedMs, "kratke"));
}

// The fourth figure, OEE, is the product of these three and is formed where it is compared.
struct Expected {
    double availability;
    double performance;
    double quality;
};

// The definitions applied to the case's own rows.
Expected ByTheDefinitions(const OeeCase& c) {
    // Each case needs worked time and at least one piece inside the shift, or the divisions at the
    // end have a zero below the line.
    const OeeCaseWindow shift = c.expectedShift;
    std::int64_t plannedBusy = shift.toMs - shift.fromMs;
    for (const OeeCaseWindow& pause : c.breaks) plannedBusy -= pause.toMs - pause.fromMs;
    double production = 0;
    double ideal = 0;
    std::int64_t produced = 0;
    for (std::size_t r = 0; r < c.runs.size(); ++r) {
        const OeeCaseRun& run = c.runs[r];
        // The overlap of run and shift. It is zero or negative when they do not meet, as for the
        // runs of earlier days, and then adds no production time.
        const std::int64_t inside =
            std::min(run.endedMs, shift.toMs) - std::max(run.startedMs, shift.fromMs);
        // When a pause happened is not recorded, only its length, so it is spread evenly over the
        // run. A run from 11:00 to 15:00 with 40 min paused, in a shift ending at 13:00, has 120
        // min inside less 20 paused: 100 min.
        if (inside > 0)
            production += double(inside) - double(run.pausedMs) * double(inside) /
                                               double(run.endedMs - run.startedMs);
        std::int64_t made = 0;
        for (int n = 0; n < run.pieces; ++n) {
            const std::int64_t at = run.firstPieceMs + n * run.pieceEveryMs;
            // The same run makes a piece every 90 s from 11:02. The one at 12:59:00 is the 79th
            // and last to count; the next, at 13:00:30, belongs to the following shift.
            made += at >= shift.fromMs && at < shift.toMs;
        }
        produced += made;
        double idealS = kArticleIdealS;
        // Most cases leave the list empty and use the article's time. In the case without an
        // article the judged run points at run 1: 40 min less 4 paused is 2160 s for 30 pieces, 72
        // s each. The entries of the older runs have no effect, since none of their pieces falls
        // in the shift.
        if (r < c.idealFromRuns.size()) {
            const OeeCaseRun& past = c.runs[c.idealFromRuns[r]];
            idealS = double(past.endedMs - past.startedMs - past.pausedMs) / 1000.0 / past.pieces;
        }
        ideal += idealS * 1000.0 * double(made);
    }
    // Scrap counts by the time it was booked, not by when its pieces were made: 12 of 200 booked
    // at 18:00 give a quality of 0.94, and the 5 booked the next day change nothing.
    std::int64_t scrap = 0;
    for (const OeeCaseScrap& booking : c.scrap)
        scrap +=
            booking.bookedMs >= shift.fromMs && booking.bookedMs < shift.toMs ? booking.pieces : 0;
    return {production / double(plannedBusy), ideal / production,
            double(produced - scrap) / double(produced)};
}

// The spring case shows the edges: 7 hours instead of 8, and a 10-hour run with 60 min paused that
// spans them. Inside are 420 - 42 = 378 min, availability 0.9. Its pieces come every minute, the
// one at 21:00 counts and the one at 04:00 does not, which makes 420; at 50 s each that is 21000 s
// of 22680, performance about 0.926.
TEST(Oee, FiguresPerShiftFollowTheDefinitionsByTheLocalCalendar) {
    const char* everyDay = "[Smeny]\nSmena1=06:00-14:00\nSmena2=14:00-22:00\n";
    // Prague's winter clock is UTC+1, its summer clock UTC+2, from 2026-03-29 to 2026-10-25.
    const OeeCase cases[] = {
        {"plain",
         everyDay,
         "2026-03-10",
         1,
         {Utc(2026, 3, 10, 5, 0), Utc(2026, 3, 10, 13, 0)},
         {},
         {{Utc(2026, 3, 10, 5, 30), Utc(2026, 3, 10, 9, 30), 20 * kMinuteMs,
           Utc(2026, 3, 10, 5, 31), 70 * kSecondMs, 150, "K-1", "aa", ""}},
         {},
         {},
         false},
        {"breaks, one reaching past the shift's end, and a run into the next shift",
         "[Smeny]\nSmena1=06:00-14:00\nSmena2=14:00-22:00\nPrestavka1=10:00-10:30\n"
         "Prestavka2=13:30-14:30\n",
         "2026-03-10",
         1,
         {Utc(2026, 3, 10, 5, 0), Utc(2026, 3, 10, 13, 0)},
         {{Utc(2026, 3, 10, 9, 0), Utc(2026, 3, 10, 9, 30)},
          {Utc(2026, 3, 10, 12, 30), Utc(2026, 3, 10, 13, 0)}},
         {{Utc(2026, 3, 10, 5, 0), Utc(2026, 3, 10, 8, 0), 0, Utc(2026, 3, 10, 5, 1),
           60 * kSecondMs, 150, "K-1", "aa", ""},
          {Utc(2026, 3, 10, 11, 0), Utc(2026, 3, 10, 15, 0), 40 * kMinuteMs,
           Utc(2026, 3, 10, 11, 2), 90 * kSecondMs, 140, "K-1", "aa", ""}},
         {},
         {},
         false},
        {"over midnight",
         "[Smeny]\nSmena3=22:00-06:00\n",
         "2026-03-11",
         3,
         {Utc(2026, 3, 11, 21, 0), Utc(2026, 3, 12, 5, 0)},
         {},
         {{Utc(2026, 3, 11, 21, 30), Utc(2026, 3, 12, 4, 30), 30 * kMinuteMs,
           Utc(2026, 3, 11, 21, 31), 55 * kSecondMs, 400, "K-1", "aa", ""}},
         {},
         {},
         false},
        {"spring clock change: 7 hours",
         "[Smeny]\nSmena3=22:00-06:00\n",
         "2026-03-28",
         3,
         {Utc(2026, 3, 28, 21, 0), Utc(2026, 3, 29, 4, 0)},
         {},
         {{Utc(2026, 3, 28, 20, 0), Utc(2026, 3, 29, 6, 0), 60 * kMinuteMs, Utc(2026, 3, 28, 20, 1),
           60 * kSecondMs, 500, "K-1", "aa", ""}},
         {},
         {},
         false},
        {"autumn clock change: 9 hours, with a break after midnight",
         "[Smeny]\nSmena3=22:00-06:00\nPrestavka1=00:00-00:30\n",
         "2026-10-24",
         3,
         {Utc(2026, 10, 24, 20, 0), Utc(2026, 10, 25, 5, 0)},
         {{Utc(2026, 10, 24, 22, 0), Utc(2026, 10, 24, 22, 30)}},
         {{Utc(2026, 10, 24, 20, 10), Utc(2026, 10, 25, 4, 50), 10 * kMinuteMs,
           Utc(2026, 10, 24, 20, 11), 58 * kSecondMs, 520, "K-1", "aa", ""}},
         {},
         {},
         false},
        {"scrap booked in the shift, and some the next day that does not count",
         everyDay,
         "2026-03-10",
         2,
         {Utc(2026, 3, 10, 13, 0), Utc(2026, 3, 10, 21, 0)},
         {},
         {{Utc(2026, 3, 10, 13, 0), Utc(2026, 3, 10, 17, 0), 0, Utc(2026, 3, 10, 13, 1),
           60 * kSecondMs, 200, "K-1", "aa", "Z-1"}},
         {{"Z-1", 12, Utc(2026, 3, 10, 18, 0)}, {"Z-1", 5, Utc(2026, 3, 11, 7, 0)}},
         {},
         false},
        {"a run without an article: the best sustained rate of its job in 30 days",
         everyDay,
         "2026-03-10",
         1,
         {Utc(2026, 3, 10, 5, 0), Utc(2026, 3, 10, 13, 0)},
         {},
         {// 40 days before: faster, but too long ago.
          {Utc(2026, 1, 29, 6, 0), Utc(2026, 1, 29, 6, 20), 0, Utc(2026, 1, 29, 6, 1),
           30 * kSecondMs, 40, "", "bb", ""},
          // 10 days before: the best that counts, 72 s a piece worked.
          {Utc(2026, 2, 28, 6, 0), Utc(2026, 2, 28, 6, 40), 4 * kMinuteMs, Utc(2026, 2, 28, 6, 1),
           70 * kSecondMs, 30, "", "bb", ""},
          // 5 days before: slower.
          {Utc(2026, 3, 5, 6, 0), Utc(2026, 3, 5, 7, 0), 0, Utc(2026, 3, 5, 6, 1), 100 * kSecondMs,
           30, "", "bb", ""},
          // 3 days before: faster still, but too few pieces to be a sustained rate.
          {Utc(2026, 3, 7, 6, 0), Utc(2026, 3, 7, 6, 3), 0, Utc(2026, 3, 7, 6, 0), 20 * kSecondMs,
           5, "", "bb", ""},
          // Another job, faster.
          {Utc(2026, 3, 8, 6, 0), Utc(2026, 3, 8, 6, 10), 0, Utc(2026, 3, 8, 6, 0), 10 * kSecondMs,
           50, "", "cc", ""},
          {Utc(2026, 3, 10, 6, 0), Utc(2026, 3, 10, 11, 0), 15 * kMinuteMs, Utc(2026, 3, 10, 6, 1),
           80 * kSecondMs, 200, "", "bb", ""}},
         {},
         {0, 1, 1, 3, 4, 1},
         true},
    };
    for (const OeeCase& c : cases) {
        // A new record for each case: many share the article, the order and the job hash, and runs
        // left from another case would add to the figures.
        const TempDir dir;
        const std::string path = dir.File("Vyroba.sqlite");
        WriteCase(path, c);
        // Stops the test here when WriteCase gave up halfway, before a half-written record is
        // judged.
        if (::testing::Test::HasFatalFailure())
            return;
        const ShiftPlanReading plan = ReadShiftPlan(ProfileText(c.plan));
        // Also holds for the plan whose break reaches past the shift's end: that is a valid plan,
        // not a problem to report.
        ASSERT_TRUE(plan.problems.empty()) << c.name;
        // Midnight by the process's time zone, so the case needs TZ=Europe/Prague to meet the UTC
        // windows above.
        const std::int64_t day = *LocalDayStartOf(c.day);
        RecordDatabase record;
        ASSERT_TRUE(record.Open(path, RecordDatabase::Mode::Read)) << record.Error();
        // The first and the last day are the same, which asks for the shifts of one day.
        const Result<std::vector<ShiftFigures>> figures =
            ReadShiftFigures(record.Db(), plan.plan, day, day);
        ASSERT_TRUE(figures) << figures.error();
        // Found by number, as a plan may have two shifts a day and the case judges just one.
        const auto found =
            std::find_if(figures->begin(), figures->end(),
                         [&](const ShiftFigures& f) { return f.shift.number == c.shift; });
        ASSERT_NE(found, figures->end()) << c.name;
        // Checked before the ratios, so a wrong zone or clock change shows as a shifted window and
        // not only as odd figures.
        EXPECT_EQ(found->shift.startMs, c.expectedShift.fromMs) << c.name;
        EXPECT_EQ(found->shift.endMs, c.expectedShift.toMs) << c.name;
        const Expected expected = ByTheDefinitions(c);
        // All four are optional; they must be present before they are read below.
        ASSERT_TRUE(found->availability && found->performance && found->quality && found->oee)
            << c.name;
        // The figures are worked from whole milliseconds: equal to a millionth.
        EXPECT_NEAR(*found->availability, expected.availability, 1e-6) << c.name;
        EXPECT_NEAR(*found->performance, expected.performance, 1e-6) << c.name;
        EXPECT_NEAR(*found->quality, expected.quality, 1e-6) << c.name;
        EXPECT_NEAR(*found->oee, expected.availability * expected.performance * expected.quality,
                    1e-6)
            << c.name;
        // True only when the ideal time came from the job's past runs and not from an article.
        EXPECT_EQ(found->estimated, c.estimated) << c.name;
    }
}

}  // namespace
}  // namespace tarkelo
