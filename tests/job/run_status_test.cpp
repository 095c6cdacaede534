/*
 * Checks the text of the status line, the count of pieces, the search for a loop and the format of
 * run times. A situation sends events to a fresh RunStatus while the test moves its clock, then
 * draws one snapshot and compares the whole line. Events supply the history, such as times, passes
 * and replies; the snapshot supplies the state at the moment of drawing. The clock must therefore
 * be set before each event that it should date, and once more if drawing happens later.
 */
#include "job/run_status.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tarkelo {
namespace {

// A tracker on a clock the test sets by hand.
struct Tracker {
    std::int64_t now = 0;
    // The lambda holds this Tracker's address, so a copied or moved Tracker would still read the
    // clock of the old one. Times are in milliseconds.
    RunStatus status{[this] { return now; }};

    // The "!" handed to JoinStatus appears in the expected lines directly before each field that
    // is a warning.
    std::string Line(const RunSnapshot& snapshot, char mark = ',') const {
        return JoinStatus(status.Fields(snapshot, mark), "!");
    }
};

// The selection counts from 0 and the line shows it from 1: selection 2 of 5 lines reads "Radek
// 3/5".
RunSnapshot Running(int selection, int lines, std::int32_t loopCount = 10) {
    RunSnapshot s;
    s.startEnabled = false;
    s.selection = selection;
    s.lines = lines;
    s.loopCount = loopCount;
    s.portOpen = true;
    return s;
}

// Leaves the selection at its default, which the line shows as "-".
RunSnapshot Idle(int lines) {
    RunSnapshot s;
    s.lines = lines;
    s.portOpen = true;
    return s;
}

struct Situation {
    const char* name;
    std::function<void(Tracker&)> events;  // ends with the clock at the moment of drawing
    RunSnapshot snapshot;
    const char* expected;
};

// Port open at 0 and a run without a loop started at 0, 10 cycles.
void StartPlain(Tracker& t) {
    t.status.PortOpened();
    t.status.RunStarted({}, 10);
}

// Advances at the given times.
void AdvanceAt(Tracker& t, std::initializer_list<std::int64_t> times) {
    for (const std::int64_t time : times) {
        // The clock moves first, because the time of each advance goes into the mean behind the
        // estimate.
        t.now = time;
        t.status.LineAdvanced();
    }
}

TEST(RunStatus, SituationsGiveTheirLines) {
    RunSnapshot closed = Idle(0);
    closed.portOpen = false;
    RunSnapshot paused = Running(2, 5);
    paused.paused = true;
    // Start is enabled both here and after a restart; the paused flag is what differs between the
    // two snapshots.
    paused.startEnabled = true;
    RunSnapshot restarted = Running(0, 5);
    restarted.startEnabled = true;

    const std::vector<Situation> situations = {
        {"start-up with the port closed", [](Tracker&) {}, closed,
         "Stoji | Radek -/0 | !Port zavren"},
        {"running, a reply 0.3 s ago",
         [](Tracker& t) {
             StartPlain(t);
             t.now = 1000;
             t.status.ReplyReceived();
             // The reply is 1300 - 1000 = 300 ms old, and the run time of 1300 ms is cut to whole
             // seconds, 0:00:01.
             t.now = 1300;
         },
         Running(2, 5), "Bezi | Radek 3/5 | 0:00:01 | odpoved pred 0,3 s"},
        {"two advances: no estimate yet",
         [](Tracker& t) {
             StartPlain(t);
             AdvanceAt(t, {1000, 2000});
             t.status.ReplyReceived();
         },
         Running(2, 10), "Bezi | Radek 3/10 | 0:00:02 | odpoved pred 0,0 s"},
        {"three advances at 1 s each, seven to come (six lines and the finish)",
         [](Tracker& t) {
             StartPlain(t);
             // The third advance brings the first estimate: a mean of 1 s times 10 - 3 = 7
             // advances to come.
             AdvanceAt(t, {1000, 2000, 3000});
             t.status.ReplyReceived();
             t.now = 3500;
         },
         Running(3, 10), "Bezi | Radek 4/10 | 0:00:03, zbyva ~0:00:07 | odpoved pred 0,5 s"},
        {"a pause is left out of the mean",
         [](Tracker& t) {
             StartPlain(t);
             AdvanceAt(t, {1000});
             t.now = 1500;
             t.status.PausePressed(true);
             // The pause lasts 10 s. Without it the advance at 12000 took 500 ms before and 500 ms
             // after, so the mean stays 1 s; the run time of 13 s does include the pause.
             t.now = 11500;
             t.status.PausePressed(false);
             AdvanceAt(t, {12000, 13000});
             t.status.ReplyReceived();
         },
         Running(3, 10), "Bezi | Radek 4/10 | 0:00:13, zbyva ~0:00:07 | odpoved pred 0,0 s"},
        {"paused: Pauza, the estimate stays",
         [](Tracker& t) {
             StartPlain(t);
             AdvanceAt(t, {1000, 2000, 3000});
             t.status.ReplyReceived();
             t.status.PausePressed(true);
             // The run time goes on through the pause to 5 s, while the estimate stays at 5 - 2 =
             // 3 advances of 1 s.
             t.now = 5000;
         },
         paused, "Pauza | Radek 3/5 | 0:00:05, zbyva ~0:00:03 | !odpoved pred 2,0 s"},
        {"after Restart lines go out with Start enabled",
         [](Tracker& t) {
             StartPlain(t);
             t.status.ReplyReceived();
             t.status.RestartPressed();
         },
         restarted, "Restart | Radek 1/5 | 0:00:00 | odpoved pred 0,0 s"},
        {"ran to its end: Hotovo, run time frozen at the finish",
         [](Tracker& t) {
             StartPlain(t);
             AdvanceAt(t, {1000, 2000, 3000, 4000, 5000});
             t.status.RunFinished();
             t.status.ReplyReceived();
             // The run time stays at the 5000 of the finish, but the reply's age keeps growing:
             // 65000 - 5000 is 60 s.
             t.now = 65000;
         },
         Idle(5), "Hotovo | Radek -/5 | 0:00:05 | !odpoved pred 60,0 s"},
        {"STOP after the end: Stoji",
         [](Tracker& t) {
             StartPlain(t);
             t.now = 2000;
             t.status.RunFinished();
             t.status.StopPressed();
             t.status.ReplyReceived();
         },
         Idle(5), "Stoji | Radek -/5 | 0:00:02 | odpoved pred 0,0 s"},
        {"loop: pass 2 of 3, lines left in this pass plus one whole pass",
         [](Tracker& t) {
             t.status.PortOpened();
             t.status.RunStarted({1, 3}, 3);
             AdvanceAt(t, {1000, 2000, 3000});
             t.status.PassCompleted();
             t.status.ReplyReceived();
         },
         // ENDL, X (pass 3), ENDL, the last line, the finish: 5 advances at 1 s.
         Running(2, 5, 2),
         "Bezi | Radek 3/5 | Cyklus 2/3 | 0:00:03, zbyva ~0:00:05 | odpoved pred 0,0 s"},
        {"loop run out: the selection rests on the ENDL",
         [](Tracker& t) {
             t.status.PortOpened();
             t.status.RunStarted({1, 3}, 3);
             // All three passes are done, yet the line must read 3/3 and not 4/3. Only 5 - 3 = 2
             // advances remain, with no further pass added.
             for (int pass = 0; pass < 3; ++pass) t.status.PassCompleted();
             AdvanceAt(t, {1000, 2000, 3000});
             t.status.ReplyReceived();
         },
         Running(3, 5, 0),
         "Bezi | Radek 4/5 | Cyklus 3/3 | 0:00:03, zbyva ~0:00:02 | odpoved pred 0,0 s"},
        {"a count of 0 wraps: 2^32 - 1 whole passes left",
         [](Tracker& t) {
             t.status.PortOpened();
             // From selection 1 of 3 lines, 2 advances remain, and each further pass from LOOP to
             // ENDL adds 1. That makes 4294967295 + 2 seconds, or 1193046:28:17.
             t.status.RunStarted({1, 2}, 0);
             AdvanceAt(t, {1000, 2000, 3000});
             t.status.ReplyReceived();
         },
         Running(1, 3, 0),
         "Bezi | Radek 2/3 | Cyklus 1/0 | 0:00:03, zbyva ~1193046:28:17 | odpoved pred 0,0 s"},
        {"no reply since the port opened, overdue after 3 ticks + 1 s",
         [](Tracker& t) {
             StartPlain(t);
             // With a tick of 300 ms the limit is 3 * 300 + 1000 = 1900 ms, counted here from the
             // opening of the port; 1901 is the first overdue value.
             t.now = 1901;
         },
         Running(0, 5), "Bezi | Radek 1/5 | 0:00:01 | !bez odpovedi"},
        {"a reply exactly 3 ticks + 1 s ago is not overdue yet",
         [](Tracker& t) {
             StartPlain(t);
             t.status.ReplyReceived();
             t.now = 1900;
         },
         Running(0, 5), "Bezi | Radek 1/5 | 0:00:01 | odpoved pred 1,9 s"},
        {"port lost 100 ms after a command: it may not have arrived",
         [](Tracker& t) {
             StartPlain(t);
             t.now = 1000;
             t.status.CommandWritten("M1=142*");
             // Exactly 100 ms still counts as possibly undelivered; the next case, at 101 ms,
             // gives no warning.
             t.now = 1100;
             t.status.PortClosed(true);
         },
         [] {
             RunSnapshot s = Running(0, 5);
             // The closed port is shown from the snapshot, as the start-up case proves without any
             // event, so it is cleared here as well.
             s.portOpen = false;
             return s;
         }(),
         "Bezi | Radek 1/5 | 0:00:01 | !Port zavren | !Prikaz M1=142* mozna nedosel"},
        {"port lost 101 ms after a command: it had left",
         [](Tracker& t) {
             StartPlain(t);
             t.now = 1000;
             t.status.CommandWritten("M1=142*");
             t.now = 1101;
             t.status.PortClosed(true);
         },
         [] {
             RunSnapshot s = Running(0, 5);
             s.portOpen = false;
             return s;
         }(),
         "Bezi | Radek 1/5 | 0:00:01 | !Port zavren"},
        {"the program closing the port loses nothing",
         [](Tracker& t) {
             StartPlain(t);
             // Written and closed at the same moment, well within the 100 ms, so only the false
             // passed to PortClosed keeps the warning away.
             t.status.CommandWritten("M1=142*");
             t.status.PortClosed(false);
         },
         [] {
             RunSnapshot s = Running(0, 5);
             s.portOpen = false;
             return s;
         }(),
         "Bezi | Radek 1/5 | 0:00:00 | !Port zavren"},
        {"the warning lasts until a run button is pressed",
         [](Tracker& t) {
             StartPlain(t);
             t.status.CommandWritten("M1=142*");
             t.status.PortClosed(true);
             t.status.PortOpened();
             t.status.ReplyReceived();
             t.status.DalPressed();
         },
         Running(0, 5), "Bezi | Radek 1/5 | 0:00:00 | odpoved pred 0,0 s"},
    };
    for (const Situation& situation : situations) {
        SCOPED_TRACE(situation.name);
        // A new tracker for each situation, so that no clock, reply or warning carries over to the
        // next.
        Tracker t;
        situation.events(t);
        EXPECT_EQ(t.Line(situation.snapshot), situation.expected);
    }
}

TEST(RunStatus, ReplyAgeUsesTheWindowsDecimalMark) {
    Tracker t;
    t.status.PortOpened();
    t.status.ReplyReceived();
    t.now = 12345;
    EXPECT_EQ(t.Line(Idle(0), '.'), "Stoji | Radek -/0 | !odpoved pred 12.3 s");
}

TEST(RunStatus, PiecesArePassesOrWholeRunsWithoutALoop) {
    Tracker t;
    t.status.SetPieces(25);
    // Counting goes on from the 25 set above: two passes make 27, and the plain run further down
    // adds one for its finish, 28.
    t.status.RunStarted({1, 3}, 2);
    t.status.PassCompleted();
    t.status.PassCompleted();
    t.status.RunFinished();
    EXPECT_EQ(t.status.Pieces(), 27);  // the passes; the end of a loop job adds none

    t.status.RunStarted({}, 2);
    t.status.PassCompleted();  // an ENDL without a LOOP is no pass of a loop
    t.status.RunFinished();
    EXPECT_EQ(t.status.Pieces(), 28);
}

TEST(RunStatus, AFinishWithoutAStartIsNoRun) {
    // "Start" failed (an overflowing K1) and left its selection, which the ticks run out.
    Tracker t;
    // No RunStarted came before, so the finish adds no piece and the line reads "Stoji", not
    // "Hotovo".
    t.status.RunFinished();
    EXPECT_EQ(t.status.Pieces(), 0);
    EXPECT_EQ(t.Line(Idle(1)), "Stoji | Radek -/1 | bez odpovedi");
}

TEST(RunStatus, FindLoopTakesTheFirstLoopAndTheFirstEndAfterIt) {
    struct Case {
        std::vector<std::string> lines;
        // Indexes from 0, both -1 unless a LOOP has an ENDL after it. Letter case is ignored, and
        // an ENDL before the first LOOP is skipped, so the second case gives 1 and 2.
        int start, end;
    };
    const std::vector<Case> cases = {
        {{"A*", "loop", "X*", "Endl", "B*"}, 1, 3},
        {{"ENDL", "LOOP", "ENDL", "LOOP", "ENDL"}, 1, 2},
        {{"A*", "LOOP", "X*"}, -1, -1},
        {{"ENDL", "A*"}, -1, -1},
        {{"LOOP 3", "ENDL"}, -1, -1},  // a caption is no LOOP line
    };
    for (const Case& c : cases) {
        const LoopSpan span = FindLoop(LineList(c.lines));
        // The first line only labels a failure, but it means that no case may have an empty list.
        EXPECT_EQ(span.start, c.start) << c.lines[0];
        EXPECT_EQ(span.end, c.end) << c.lines[0];
    }
}

TEST(RunStatus, RunTimeIsHoursMinutesSeconds) {
    EXPECT_EQ(FormatRunTime(0), "0:00:00");
    // Milliseconds are cut off, not rounded: 59999 stays at 59 seconds.
    EXPECT_EQ(FormatRunTime(59999), "0:00:59");
    EXPECT_EQ(FormatRunTime(3599999), "0:59:59");
    // Ten hours and 61 seconds; the hours have no fixed width and do not roll over into days.
    EXPECT_EQ(FormatRunTime(36000000 + 61000), "10:01:01");
    // A negative time is shown as zero.
    EXPECT_EQ(FormatRunTime(-5), "0:00:00");
}

}  // namespace
}  // namespace tarkelo
