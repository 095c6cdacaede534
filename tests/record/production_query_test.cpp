// What the production window and the report make of the record: local days across the clock
// changes, the last shift and its pieces per hour, the totals of the known record read back from
// its file, the runs a choice takes, CSV fields, and records that cannot be read.
#include "record/production_query.h"

#include <gtest/gtest.h>

#include <QSqlQuery>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "known_record.h"
#include "record/production_csv.h"
#include "record/production_days.h"
#include "record/record_database.h"
#include "record/report.h"
#include "record/run_recorder.h"
#include "scoped_environment.h"
#include "temp_dir.h"

namespace tarkelo {
namespace {

using namespace testing;

// Checks the way from a stored production record to the figures shown from it, with instants held
// as milliseconds since the epoch. Local day, week and hour borders come first, then shifts and
// CSV text, then whole records read from a file and added up per day, per job and in total. A
// record is written to a temporary folder, opened for reading with RecordDatabase and handed to
// ProductionQuery, whose rows then pass through free functions that add, choose or print them.
// Tests that compare local dates or hours fix the time zone before the first conversion, so the
// machine's own zone does not matter.
constexpr std::int64_t kMinute = 60'000;
constexpr std::int64_t kHour = 60 * kMinute;

struct DateCase {
    const char* name;
    const char* text;
    bool valid;
};

// LocalDayStartOf answers with an empty optional for a text it refuses. The refused cases cover
// both form and calendar: 2026-3-09 has a digit too few, 2026-02-30 has the right form but no such
// day exists.
TEST(ProductionDays, DatesAreReadOnlyAsYearMonthDayThatExist) {
    const ScopedTimeZone prague("Europe/Prague");
    const DateCase cases[] = {
        {"plain", "2026-03-09", true},
        {"leap day", "2028-02-29", true},
        {"no leap day", "2026-02-29", false},
        {"thirtieth of February", "2026-02-30", false},
        {"month 13", "2026-13-01", false},
        {"day 0", "2026-03-00", false},
        {"one digit month", "2026-3-09", false},
        {"day first", "09.03.2026", false},
        {"trailing text", "2026-03-09x", false},
        {"sign in the day", "2026-03-+9", false},
        {"empty", "", false},
    };
    for (const DateCase& c : cases) {
        const std::optional<std::int64_t> start = LocalDayStartOf(c.text);
        EXPECT_EQ(start.has_value(), c.valid) << c.name;
        if (start) {
            EXPECT_EQ(LocalDateText(*start), c.text) << c.name;
            // The first 11 characters are the date and a space, so what is left of 2026-03-09
            // 00:00:00 is the time.
            EXPECT_EQ(LocalTimeText(*start).substr(11), "00:00:00") << c.name;
        }
    }
}

// A local day is not a fixed 24 hours, so adding 24 * kHour to a day start does not always reach
// the next one. The borders have to come from the time zone: the first of these Sundays lasts 23
// hours, the second 25.
TEST(ProductionDays, ClockChangesMakeDaysOf23And25HoursAndWeeksStartOnMonday) {
    const ScopedTimeZone prague("Europe/Prague");
    // 2026-03-29 and 2026-10-25 are the Sundays of the clock changes in Prague.
    const std::int64_t spring = *LocalDayStartOf("2026-03-29");
    const std::int64_t autumn = *LocalDayStartOf("2026-10-25");
    EXPECT_EQ(NextLocalDayStart(spring + 12 * kHour) - spring, 23 * kHour);
    EXPECT_EQ(NextLocalDayStart(autumn + 12 * kHour) - autumn, 25 * kHour);
    // This day is 25 hours long, so 24 hours and 30 minutes after its start the date is still the
    // same.
    EXPECT_EQ(LocalDayStart(autumn + 24 * kHour + 30 * kMinute), autumn);  // 23:30 that day
    EXPECT_EQ(LocalWeekStart(spring + 20 * kHour), *LocalDayStartOf("2026-03-23"));
    EXPECT_EQ(LocalWeekStart(*LocalDayStartOf("2026-03-30")), *LocalDayStartOf("2026-03-30"));
    // After the spring change 03:00 local follows 01:59: 04:10 lies in the hour of 04:00.
    const std::int64_t tenPastFour = spring + 3 * kHour + 10 * kMinute;
    EXPECT_EQ(LocalHourText(LocalHourStart(tenPastFour)), "04:00");
    EXPECT_EQ(tenPastFour - LocalHourStart(tenPastFour), 10 * kMinute);
}

struct ShiftCase {
    const char* name;
    std::vector<std::int64_t> minutes;  // piece times, minutes after 2026-03-12 00:00 UTC
    std::vector<std::int64_t> lastShift;
    std::vector<std::pair<const char*, std::int64_t>> perHour;
};

// LastShift gets times in rising order here and returns the tail of them. Two rules cut off the
// front: a gap of 120 minutes, as between 20 and 140, and a distance of more than twelve hours
// from the last piece. With the last piece at 780 that limit is 780 - 720 = 60, so the piece at 0
// goes and the one at 100 stays, though no gap there reaches two hours.
TEST(ProductionQuery, TheLastShiftEndsAtABreakOfTwoHoursAndSpansAtMostTwelve) {
    const ScopedTimeZone utc("UTC");
    const std::int64_t midnight = *LocalDayStartOf("2026-03-12");
    const ShiftCase cases[] = {
        {"no piece", {}, {}, {}},
        {"one piece", {65}, {65}, {{"01:00", 1}}},
        {"an hour without a piece counts 0",
         {50, 110, 185},
         {50, 110, 185},
         {{"00:00", 1}, {"01:00", 1}, {"02:00", 0}, {"03:00", 1}}},
        {"a break of two hours starts the shift after it",
         {10, 20, 140, 150},
         {140, 150},
         {{"02:00", 2}}},
        {"a pause just under two hours does not",
         {10, 129, 130},
         {10, 129, 130},
         {{"00:00", 1}, {"01:00", 0}, {"02:00", 2}}},
        {"twelve hours at most",
         {0, 100, 200, 300, 400, 500, 600, 700, 780},
         {100, 200, 300, 400, 500, 600, 700, 780},
         {}},
    };
    for (const ShiftCase& c : cases) {
        std::vector<std::int64_t> times;
        for (const std::int64_t m : c.minutes) times.push_back(midnight + m * kMinute);
        std::vector<std::int64_t> shift;
        for (const std::int64_t t : LastShift(times)) shift.push_back((t - midnight) / kMinute);
        EXPECT_EQ(shift, c.lastShift) << c.name;
        if (c.perHour.empty())
            continue;
        std::vector<std::pair<std::string, std::int64_t>> hours;
        // A piece counts in the hour it falls in, and hours between the first and the last piece
        // are filled in: 50, 110 and 185 are 00:50, 01:50 and 03:05, so 02:00 appears with 0.
        for (const HourCount& hour : PiecesPerHour(LastShift(times)))
            hours.emplace_back(LocalHourText(hour.hourStartMs), hour.pieces);
        std::vector<std::pair<std::string, std::int64_t>> expected(c.perHour.begin(),
                                                                   c.perHour.end());
        EXPECT_EQ(hours, expected) << c.name;
    }
}

struct CsvCase {
    const char* name;
    const char* text;
    const char* withComma;  // decimal comma: ';' between fields
    const char* withPoint;  // decimal point: ','
};

// The separator follows from the decimal mark so that the two differ: 2,5 stays bare between
// semicolons and needs quotes between commas. Line breaks and quotes force quoting in both
// formats, and a quote inside the field is doubled.
TEST(ProductionCsv, FieldsAreQuotedWhenTheyHoldTheSeparatorAQuoteOrALineBreak) {
    const CsvCase cases[] = {
        {"plain", "kabel.txt", "kabel.txt", "kabel.txt"},
        {"a number with its mark", "2,5", "2,5", "\"2,5\""},
        {"a semicolon", "a;b", "\"a;b\"", "a;b"},
        {"quotes doubled", "k \"1\"", "\"k \"\"1\"\"\"", "\"k \"\"1\"\"\""},
        {"a line break", "a\nb", "\"a\nb\"", "\"a\nb\""},
        {"a carriage return", "a\rb", "\"a\rb\"", "\"a\rb\""},
        {"empty", "", "", ""},
    };
    const CsvFormat comma = CsvFormatFor(NumberFormat{','});
    const CsvFormat point = CsvFormatFor(NumberFormat{'.'});
    EXPECT_EQ(comma.separator, ';');
    EXPECT_EQ(point.separator, ',');
    for (const CsvCase& c : cases) {
        EXPECT_EQ(CsvField(c.text, comma), c.withComma) << c.name;
        EXPECT_EQ(CsvField(c.text, point), c.withPoint) << c.name;
    }
    EXPECT_EQ(CsvLine({"a", "b;c", ""}, comma), "a;\"b;c\";\r\n");
}

// The same seven runs are added up in three ways, which must agree. The second figure of the
// totals shows it: 19 + 3 + 4 + 16 + 5 by day and 12 + 7 + 19 + 9 by job both give the 47 of the
// whole record. A change to the known record therefore touches all these tables.
TEST(ProductionQuery, TheKnownRecordReadsBackAsItsTotals) {
    const ScopedTimeZone utc("UTC");
    TempDir folder;
    const std::string path = folder.File("Vyroba.sqlite");
    std::string error;
    ASSERT_TRUE(WriteKnownRecord(path, error)) << error;
    RecordDatabase record;
    ASSERT_TRUE(record.Open(path, RecordDatabase::Mode::Read)) << record.Error();
    ProductionQuery query(record.Db());
    const std::vector<RunRow> runs = query.Runs();
    // Runs() reports a failure through Error() and not through its result, so this comes before
    // the rows are looked at.
    ASSERT_TRUE(query.Error().empty()) << query.Error();
    ASSERT_EQ(runs.size(), 7u);

    std::vector<std::pair<std::string, RunTotals>> days;
    for (const DayTotal& day : TotalsPerDay(runs))
        days.emplace_back(LocalDateText(day.dayStartMs), day.totals);
    const std::vector<std::pair<std::string, RunTotals>> expectedDays{
        {"2026-03-12", {2, 19, 20, 33'000, 0, 0}}, {"2026-03-11", {1, 3, 5, 0, 0, 0}},
        {"2026-03-10", {1, 4, 8, 0, 2, 1}},        {"2026-03-09", {2, 16, 18, 240'000, 1, 2}},
        {"2026-03-06", {1, 5, 5, 0, 0, 0}},
    };
    EXPECT_EQ(days, expectedDays);
    const std::vector<JobTotal> expectedJobs{
        {"", {1, 12, 0, 33'000, 0, 0}},
        {"/dilna/kabel;C \"novy\".txt", {1, 7, 20, 0, 0, 0}},
        {"/dilna/kabel_A.txt", {3, 19, 23, 90'000, 2, 1}},
        {"/dilna/kabel_B.txt", {2, 9, 13, 150'000, 1, 2}},
    };
    EXPECT_EQ(TotalsPerJob(runs), expectedJobs);
    EXPECT_EQ(TotalOf(runs), (RunTotals{7, 47, 56, 273'000, 3, 3}));

    std::vector<std::pair<std::string, std::int64_t>> hours;
    // These hours hold 7 pieces, fewer than the 19 in the total of that day, because a shift
    // starts after a long break. 14:00 lies inside the shift and is listed with 0.
    for (const HourCount& hour : PiecesPerHour(query.LastShiftPieceTimes()))
        hours.emplace_back(LocalHourText(hour.hourStartMs), hour.pieces);
    const std::vector<std::pair<std::string, std::int64_t>> expectedHours{
        {"12:00", 2}, {"13:00", 3}, {"14:00", 0}, {"15:00", 2}};
    EXPECT_EQ(hours, expectedHours);
}

// A choice holds a first instant, an end and a job, in that order, and a part left as nullopt sets
// no limit. The chosen runs keep the order of the list, newest first.
TEST(ProductionQuery, AChoiceTakesRunsByStartAndJob) {
    const ScopedTimeZone utc("UTC");
    TempDir folder;
    const std::string path = folder.File("Vyroba.sqlite");
    std::string error;
    ASSERT_TRUE(WriteKnownRecord(path, error)) << error;
    RecordDatabase record;
    ASSERT_TRUE(record.Open(path, RecordDatabase::Mode::Read)) << record.Error();
    const std::vector<RunRow> runs = ProductionQuery(record.Db()).Runs();
    auto startsOf = [](const std::vector<RunRow>& chosen) {
        std::vector<std::string> starts;
        for (const RunRow& run : chosen) starts.push_back(LocalTimeText(run.startedMs));
        return starts;
    };
    const std::int64_t monday = *LocalDayStartOf("2026-03-09");
    // A run that starts at the end of the span is not in it.
    EXPECT_EQ(startsOf(ChooseRuns(runs, {monday, monday + 8 * kHour, std::nullopt})),
              std::vector<std::string>{"2026-03-09 06:00:00"});
    EXPECT_EQ(startsOf(ChooseRuns(runs, {std::nullopt, std::nullopt, "/dilna/kabel_B.txt"})),
              (std::vector<std::string>{"2026-03-11 22:00:00", "2026-03-09 08:00:00"}));
    // An empty job name is a choice of its own: it takes the run without a name, while nullopt
    // would take runs of all jobs.
    EXPECT_EQ(startsOf(ChooseRuns(runs, {std::nullopt, std::nullopt, ""})),
              std::vector<std::string>{"2026-03-12 05:00:00"});
    EXPECT_EQ(JobFilesOf(runs),
              (std::vector<std::string>{"", "/dilna/kabel;C \"novy\".txt", "/dilna/kabel_A.txt",
                                        "/dilna/kabel_B.txt"}));
}

// Opening for reading succeeds here although the tables are missing, so the failure shows first in
// the queries. Their result is an empty list, just as for a record without runs, and Error() is
// what tells the two apart.
TEST(ProductionQuery, ARecordWithoutItsTablesIsAnErrorAndNotAnEmptyRecord) {
    TempDir folder;
    const std::string path = folder.File("Vyroba.sqlite");
    {
        // An SQLite file of something else.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "other");
        db.setDatabaseName(QString::fromStdString(path));
        ASSERT_TRUE(db.open());
        QSqlQuery(db).exec(QStringLiteral("CREATE TABLE notes (text TEXT)"));
        db.close();
    }
    // Qt wants a connection removed after the last QSqlDatabase object that uses it is gone, which
    // is why the block above ends first.
    QSqlDatabase::removeDatabase(QStringLiteral("other"));
    RecordDatabase record;
    ASSERT_TRUE(record.Open(path, RecordDatabase::Mode::Read)) << record.Error();
    ProductionQuery query(record.Db());
    EXPECT_TRUE(query.Runs().empty());
    EXPECT_NE(query.Error(), "");
    EXPECT_TRUE(query.LastShiftPieceTimes().empty());
    EXPECT_NE(query.Error(), "");
}

// A tenth of a minute is 6'000 ms, so the step from 0.0 to 0.1 lies at 3'000. Minutes are not
// carried over into hours: 61 of them stay 61.0.
TEST(ProductionReport, PauseIsShownInTenthsOfAMinuteWithTheLocalesMark) {
    EXPECT_EQ(MinutesText(0, ','), "0,0");
    EXPECT_EQ(MinutesText(2'999, ','), "0,0");
    EXPECT_EQ(MinutesText(3'000, '.'), "0.1");  // half a tenth rounds up
    EXPECT_EQ(MinutesText(150'000, ','), "2,5");
    EXPECT_EQ(MinutesText(61 * kMinute, '.'), "61.0");
}

// A batch of 20 killed after 7 pieces and continued (and, in the second case, killed again after
// 5 more and continued once more): each continued row plans what was left and names the row it
// continues. Every total, and the report's, counts the batch once with its plan once and the
// pieces of all its rows; a batch begun on its own next to it is counted as before.
TEST(ProductionQuery, ABatchContinuedAfterACrashIsCountedOnceWithItsPlanOnce) {
    const ScopedTimeZone utc("UTC");
    auto row = [](std::int64_t id, std::int64_t startedMs, std::optional<std::int64_t> planned,
                  std::int64_t made, std::optional<std::int64_t> continues) {
        RunRow run;
        run.id = id;
        run.startedMs = startedMs;
        run.endedMs = startedMs + kMinute;
        // A continuation is marked finished even when a later row continues it, and the run
        // standing alone is marked interrupted. The sums therefore cannot lean on the ending and
        // have to follow the continues link.
        run.ending = continues ? RunEnding::Finished : RunEnding::Interrupted;
        run.jobFile = "/dilna/kabel_A.txt";
        run.piecesPlanned = planned;
        run.piecesMade = made;
        run.pausedMs = 6'000;
        run.continues = continues;
        return run;
    };
    const std::int64_t day = 1'773'100'800'000;  // 2026-03-10 00:00 UTC
    const RunRow alone = row(1, day + 7 * kHour, 5, 5, std::nullopt);
    struct Case {
        const char* what;
        std::vector<RunRow> runs;  // newest first
        RunTotals batch;
    };
    // Each continuation plans what the row before it left: 20 - 7 = 13, then 13 - 5 = 8. Adding up
    // the plans of the second case would give 41, while the batch's plan is the 20 of its first
    // row. Pauses do add up, 6'000 for each row.
    const Case cases[] = {
        {"one continuation",
         {row(3, day + 9 * kHour, 13, 13, 2), row(2, day + 8 * kHour, 20, 7, std::nullopt)},
         {1, 20, 20, 12'000, 0, 0}},
        {"two continuations",
         {row(4, day + 10 * kHour, 8, 8, 3), row(3, day + 9 * kHour, 13, 5, 2),
          row(2, day + 8 * kHour, 20, 7, std::nullopt)},
         {1, 20, 20, 18'000, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TotalOf(c.runs), c.batch);
        std::vector<RunRow> withAlone = c.runs;
        withAlone.push_back(alone);
        RunTotals both = c.batch;
        both.runs += 1;
        both.piecesMade += 5;
        both.piecesPlanned += 5;
        both.pausedMs += 6'000;
        EXPECT_EQ(TotalOf(withAlone), both);
        EXPECT_EQ(TotalsPerDay(withAlone), (std::vector<DayTotal>{{day, both}}));
        EXPECT_EQ(TotalsPerJob(withAlone), (std::vector<JobTotal>{{"/dilna/kabel_A.txt", both}}));

        // The report's whole-record line: runs, pieces, plan.
        const std::string report = ReportText(withAlone, ReportRequest{});
        const std::size_t total = report.find("\nCelkem ");
        ASSERT_NE(total, std::string::npos) << report;
        // The position found is that of the line break before the line, hence the + 1. Reading
        // word by word makes the widths of the report's columns irrelevant.
        std::istringstream line(report.substr(total + 1, report.find('\n', total + 1) - total));
        std::string name, runs, made, planned;
        line >> name >> runs >> made >> planned;
        EXPECT_EQ((std::vector<std::string>{runs, made, planned}),
                  (std::vector<std::string>{"2", "25", "25"}))
            << report;
    }
}

// The plan a run records: the cycles left, never below zero; nothing for a job without a loop end
// (an empty one) or a run whose end is not known, whatever count Edit2 held.
TEST(ProductionRecord, ARunPlansTheCyclesLeftAndAJobWithoutALoopEndPlansNothing) {
    struct Case {
        const char* what;
        LoopSpan loop;
        std::int32_t cycles;
        std::int64_t passesDone;
        std::optional<std::int64_t> planned;
    };
    // The third number is the count of loop ends. With 1 the cycles can be turned into pieces;
    // with 2 or with none they cannot.
    const LoopSpan oneLoop{1, 3, 1};
    const Case cases[] = {
        {"a batch from Start", oneLoop, 20, 0, 20},
        {"continued after 7 pieces", oneLoop, 20, 7, 13},
        {"continued in its last piece", oneLoop, 20, 19, 1},
        {"passes beyond the count", oneLoop, 20, 25, 0},
        {"a count of 0 runs until STOP", oneLoop, 0, 0, std::nullopt},
        {"two loop ends", LoopSpan{1, 3, 2}, 20, 0, std::nullopt},
        {"an empty job with a negative count", LoopSpan{}, -3, 0, std::nullopt},
        {"a job without a loop end", LoopSpan{}, 20, 0, std::nullopt},
    };
    // Passes done are taken off the cycles: 20 - 19 leaves 1, while 25 passes of 20 give 0 and not
    // -5. No value means no plan, which differs from a plan of 0.
    for (const Case& c : cases)
        EXPECT_EQ(PlannedPieces(c.loop, c.cycles, c.passesDone), c.planned) << c.what;
}

}  // namespace
}  // namespace tarkelo
