/*
 * Checks how RunStatus turns run events and a snapshot of the run into the status line, the run
 * time, the estimate, the piece count and the unsure flags. A test moves a Tracker's clock by
 * hand, tells the events in the order a run would, then draws through Line for the text or through
 * View for the numbers. An event has no time of its own: it happens at the value the clock was
 * last given, so the clock must be set before the event is told. Events and snapshot must describe
 * the same moment, since the result is made from both. FindLoop, RunEndKnown and FormatRunTime are
 * checked directly.
 */
#include "run/run_status.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tarkelo {
namespace {

// A tracker on a clock the test sets by hand, with the sequencer's count of passes it reads.
struct Tracker {
    // Virtual milliseconds. Two events with no assignment between them happen at the same instant
    // and differ in their order alone.
    std::int64_t now = 0;
    PieceCounter pieces;
    // Its clock reads now and it counts into pieces, so both must stay declared above it. The
    // clock captures this: a copied Tracker would still read the time of the one it was copied
    // from, so helpers must take it by reference.
    RunStatus status{[this] { return now; }, pieces};
    // Nothing here sets it back at a second RunStarted, so a table entry that ran two loop jobs
    // would have to do that itself.
    std::int64_t passesDone = 0;

    // The sequencer counts the pass, then tells of it.
    void PassCompleted() {
        ++passesDone;
        status.PassCompleted();
    }
    // Draws the line as text, the fields that call for attention led by "!". The snapshot's
    // passesDone is overwritten with the tracker's count, so a value put there by a table entry
    // has no effect.
    std::string Line(RunSnapshot snapshot, char mark = ',') const {
        snapshot.passesDone = passesDone;
        return JoinStatus(status.Fields(snapshot, mark), "!");
    }
};

// A run under way with the port open. The selection counts from 0 and the text from 1: Running(2,
// 5) draws "Radek 3/5". loopCount is the loop register, and its default agrees with the 10 cycles
// of StartPlain.
RunSnapshot Running(int selection, int lines, std::int32_t loopCount = 10) {
    RunSnapshot s;
    s.startEnabled = false;
    s.selection = selection;
    s.lines = lines;
    s.loopCount = loopCount;
    s.portOpen = true;
    return s;
}

// No run under way: the selection keeps its default, which the expected texts show as "Radek -/n".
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
    // The fields in drawing order: what the run does, the line, the cycle, the run time with the
    // estimate, the reply age or the closed port, then the warnings. The cycle and the estimate
    // are left out when they do not apply.
    const char* expected;
};

// Port open at 0 and a run without a loop started at 0, 10 cycles.
void StartPlain(Tracker& t) {
    t.status.PortOpened();
    // An empty span means a job without a loop: no "Cyklus" field, and the 10 cycles do not enter
    // the estimate, which comes from the lines left.
    t.status.RunStarted({}, 10);
}

// Advances at the given times.
void AdvanceAt(Tracker& t, std::initializer_list<std::int64_t> times) {
    // The times must rise. The clock stays at the last of them, so a reply told right afterwards
    // has an age of 0.
    for (const std::int64_t time : times) {
        t.now = time;
        t.status.LineAdvanced();
    }
}

TEST(RunStatus, SituationsGiveTheirLines) {
    RunSnapshot closed = Idle(0);
    closed.portOpen = false;
    RunSnapshot paused = Running(2, 5);
    // Start is enabled here as it is in the restarted snapshot below; the paused flag is what
    // keeps the two apart.
    paused.paused = true;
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
             t.status.ReplyReceived(1, MotorStatus::OK);
             // The run time of 1300 ms loses its fraction and gives 0:00:01, while the reply age
             // of 1300 - 1000 = 300 ms is drawn to a tenth.
             t.now = 1300;
         },
         Running(2, 5), "Bezi | Radek 3/5 | 0:00:01 | odpoved pred 0,3 s"},
        {"two advances: no estimate yet",
         [](Tracker& t) {
             StartPlain(t);
             // An estimate needs three measured advances, so with two the run time stands alone.
             AdvanceAt(t, {1000, 2000});
             t.status.ReplyReceived(1, MotorStatus::OK);
         },
         Running(2, 10), "Bezi | Radek 3/10 | 0:00:02 | odpoved pred 0,0 s"},
        {"three advances at 1 s each, seven to come (six lines and the finish)",
         [](Tracker& t) {
             StartPlain(t);
             // A mean of 1000 ms times the 10 - 3 = 7 advances left gives 7 s. The 500 ms since
             // the last advance are not taken off the estimate.
             AdvanceAt(t, {1000, 2000, 3000});
             t.status.ReplyReceived(1, MotorStatus::OK);
             t.now = 3500;
         },
         Running(3, 10), "Bezi | Radek 4/10 | 0:00:03, zbyva ~0:00:07 | odpoved pred 0,5 s"},
        {"a pause is left out of the mean",
         [](Tracker& t) {
             StartPlain(t);
             AdvanceAt(t, {1000});
             // The pause from 1500 to 11500 takes out 10000 ms, so the advances at 12000 and 13000
             // count as 2000 and 3000. Counted in, it would raise the mean to 13000 / 3 ms and the
             // estimate to about 30 s.
             t.now = 1500;
             t.status.PausePressed(true);
             t.now = 11500;
             t.status.PausePressed(false);
             AdvanceAt(t, {12000, 13000});
             t.status.ReplyReceived(1, MotorStatus::OK);
         },
         Running(3, 10), "Bezi | Radek 4/10 | 0:00:03, zbyva ~0:00:07 | odpoved pred 0,0 s"},
        {"paused: Pauza, the estimate stays",
         [](Tracker& t) {
             StartPlain(t);
             AdvanceAt(t, {1000, 2000, 3000});
             t.status.ReplyReceived(1, MotorStatus::OK);
             // The run time stops at 3000 and the estimate stays at 5 - 2 = 3 advances of 1 s, but
             // the reply age runs on: 2000 ms is beyond the limit of 1900, so it is marked.
             t.status.PausePressed(true);
             t.now = 5000;
         },
         paused, "Pauza | Radek 3/5 | 0:00:03, zbyva ~0:00:03 | !odpoved pred 2,0 s"},
        {"after Restart lines go out with Start enabled",
         [](Tracker& t) {
             StartPlain(t);
             t.status.ReplyReceived(1, MotorStatus::OK);
             t.status.RestartPressed();
         },
         restarted, "Restart | Radek 1/5 | 0:00:00 | odpoved pred 0,0 s"},
        {"ran to its end: Hotovo, run time frozen at the finish",
         [](Tracker& t) {
             StartPlain(t);
             AdvanceAt(t, {1000, 2000, 3000, 4000, 5000});
             // The finish freezes the run time at 5000, while the reply age keeps following the
             // clock: 65000 - 5000 = 60 s.
             t.status.RunFinished();
             t.status.ReplyReceived(1, MotorStatus::OK);
             t.now = 65000;
         },
         Idle(5), "Hotovo | Radek -/5 | 0:00:05 | !odpoved pred 60,0 s"},
        {"STOP after the end: Stoji",
         [](Tracker& t) {
             StartPlain(t);
             t.now = 2000;
             t.status.RunFinished();
             // STOP replaces "Hotovo" with "Stoji" but leaves the finished run's 2 s on the line.
             t.status.StopPressed();
             t.status.ReplyReceived(1, MotorStatus::OK);
         },
         Idle(5), "Stoji | Radek -/5 | 0:00:02 | odpoved pred 0,0 s"},
        {"loop: pass 2 of 3, lines left in this pass plus one whole pass",
         [](Tracker& t) {
             t.status.PortOpened();
             t.status.RunStarted({1, 3, 1}, 3);
             AdvanceAt(t, {1000, 2000, 3000});
             t.PassCompleted();
             t.status.ReplyReceived(1, MotorStatus::OK);
         },
         // ENDL, X (pass 3), ENDL, the last line, the finish: 5 advances at 1 s.
         Running(2, 5, 2),
         "Bezi | Radek 3/5 | Cyklus 2/3 | 0:00:03, zbyva ~0:00:05 | odpoved pred 0,0 s"},
        {"loop run out: the selection rests on the ENDL",
         [](Tracker& t) {
             t.status.PortOpened();
             t.status.RunStarted({1, 3, 1}, 3);
             // Three passes done plus one would read 4, so the cycle has to stay at 3 of 3. With
             // the register at 0 no pass is to come, and 5 - 3 = 2 advances are left.
             for (int pass = 0; pass < 3; ++pass) t.PassCompleted();
             AdvanceAt(t, {1000, 2000, 3000});
             t.status.ReplyReceived(1, MotorStatus::OK);
         },
         Running(3, 5, 0),
         "Bezi | Radek 4/5 | Cyklus 3/3 | 0:00:03, zbyva ~0:00:02 | odpoved pred 0,0 s"},
        {"a count of 0 runs until STOP: the pass without a count, no estimate",
         [](Tracker& t) {
             t.status.PortOpened();
             t.status.RunStarted({1, 2, 1}, 0);
             AdvanceAt(t, {1000, 2000, 3000});
             // Six passes take the register from 0 to -6, and the pass under way is 6 + 1 = 7.
             // There is no end to count towards, so the total and the estimate are both left out.
             for (int pass = 0; pass < 6; ++pass) t.PassCompleted();
             t.status.ReplyReceived(1, MotorStatus::OK);
         },
         Running(1, 3, -6), "Bezi | Radek 2/3 | Cyklus 7 | 0:00:03 | odpoved pred 0,0 s"},
        {"a negative count as well",
         [](Tracker& t) {
             t.status.PortOpened();
             t.status.RunStarted({1, 2, 1}, -5);
             AdvanceAt(t, {1000, 2000, 3000});
             t.status.ReplyReceived(1, MotorStatus::OK);
         },
         Running(1, 3, -5), "Bezi | Radek 2/3 | Cyklus 1 | 0:00:03 | odpoved pred 0,0 s"},
        {"nested loops: the register goes below 0, so the end is unknown",
         [](Tracker& t) {
             t.status.PortOpened();
             // Two loop ends make the end unknown although the count of 2 is positive. The one
             // pass done still gives "Cyklus 2", without a total.
             t.status.RunStarted({3, 6, 2}, 2);
             AdvanceAt(t, {1000, 2000, 3000, 4000});
             t.PassCompleted();
             t.status.ReplyReceived(1, MotorStatus::OK);
         },
         Running(4, 8, -30), "Bezi | Radek 5/8 | Cyklus 2 | 0:00:04 | odpoved pred 0,0 s"},
        {"after Restart the passes to come are unknown",
         [](Tracker& t) {
             t.status.PortOpened();
             t.status.RunStarted({1, 3, 1}, 3);
             AdvanceAt(t, {1000, 2000, 3000, 4000});
             t.PassCompleted();
             // Restart takes away the total and the estimate, however many advances were measured.
             // The pass number stays at 2, and the clock goes on from 4000 to 6000.
             t.status.RestartPressed();
             AdvanceAt(t, {5000, 6000});
             t.status.ReplyReceived(1, MotorStatus::OK);
         },
         [] {
             RunSnapshot s = Running(2, 5, 2);
             s.startEnabled = true;
             return s;
         }(),
         "Restart | Radek 3/5 | Cyklus 2 | 0:00:06 | odpoved pred 0,0 s"},
        {"the estimate follows the latest advances, not the whole run's mean",
         [](Tracker& t) {
             StartPlain(t);
             std::int64_t at = 0;
             for (int i = 0; i < 10; ++i) AdvanceAt(t, {at += 10000});
             // The expected 0:02:00 holds for a kRecentAdvances of 20: 10 x 10 s + 20 x 1 s. If
             // that constant changes, the text has to change with it.
             for (std::size_t i = 0; i < kRecentAdvances; ++i) AdvanceAt(t, {at += 1000});
             t.status.ReplyReceived(1, MotorStatus::OK);
         },
         // 10 lines and the finish at the latest 1 s each; the mean over the run is 4 s.
         Running(89, 100), "Bezi | Radek 90/100 | 0:02:00, zbyva ~0:00:11 | odpoved pred 0,0 s"},
        {"a new tick period: no estimate until three advances at the new pace",
         [](Tracker& t) {
             StartPlain(t);
             AdvanceAt(t, {1000, 2000, 3000, 4000});
             // The pace measured so far is thrown away here: four advances at 1 s would otherwise
             // be enough for an estimate, and the two that follow are too few.
             t.status.TickIntervalChanged(10);
             AdvanceAt(t, {4100, 4200});
             t.status.ReplyReceived(1, MotorStatus::OK);
         },
         Running(5, 100), "Bezi | Radek 6/100 | 0:00:04 | odpoved pred 0,0 s"},
        {"a new tick period: the estimate from the advances after it",
         [](Tracker& t) {
             StartPlain(t);
             AdvanceAt(t, {1000, 2000, 3000, 4000});
             t.status.TickIntervalChanged(10);
             // The third advance brings the estimate back at 100 ms each. Any of the earlier 1 s
             // advances left in the mean would make it several times longer.
             AdvanceAt(t, {4100, 4200, 4300});
             t.status.ReplyReceived(1, MotorStatus::OK);
         },
         // 94 lines and the finish at 0.1 s
         Running(6, 100), "Bezi | Radek 7/100 | 0:00:04, zbyva ~0:00:09 | odpoved pred 0,0 s"},
        {"an empty job: nothing to send",
         [](Tracker& t) {
             StartPlain(t);
             t.now = 2000;
             t.status.ReplyReceived(1, MotorStatus::OK);
         },
         Running(-1, 0), "Prazdna uloha | Radek -/0 | 0:00:02 | odpoved pred 0,0 s"},
        {"STOP pressed with the port gone waits for the port",
         [](Tracker& t) {
             StartPlain(t);
             t.now = 2000;
             // No command was written before the loss, so there is no warning of a lost one. The
             // closed port takes the place of the reply age.
             t.status.PortClosed(true);
             t.status.StopPressed();
         },
         [] {
             RunSnapshot s = Idle(5);
             s.portOpen = false;
             // The note about the waiting STOP needs the closed port as well: the next entry sets
             // the same flag with the port open and gets a plain "Stoji".
             s.stopWaiting = true;
             return s;
         }(),
         "Ceka na port | Radek -/5 | 0:00:02 | !Port zavren | !STOP se posle po otevreni portu"},
        {"STOP waiting with the port open goes out at the next tick: Stoji",
         [](Tracker& t) {
             StartPlain(t);
             t.status.ReplyReceived(1, MotorStatus::OK);
             t.status.StopPressed();
         },
         [] {
             RunSnapshot s = Idle(5);
             s.stopWaiting = true;
             return s;
         }(),
         "Stoji | Radek -/5 | 0:00:00 | odpoved pred 0,0 s"},
        {"a motor answering Error for three polls and 5 s is named in red",
         [](Tracker& t) {
             StartPlain(t);
             // A motor is named after at least three answers in a row other than OK that span 5 s.
             // Here 6000 - 1000 = 5000 ms is just enough, and the first field changes from "Bezi"
             // to "Ceka na motory".
             for (const std::int64_t at : {1000, 4000, 6000}) {
                 t.now = at;
                 t.status.ReplyReceived(2, MotorStatus::Error);
             }
         },
         Running(2, 5),
         "Ceka na motory | Radek 3/5 | 0:00:06 | odpoved pred 0,0 s | !Motor 2: Error 0:00:05"},
        {"Busy as long: named with its state, also while paused",
         [](Tracker& t) {
             StartPlain(t);
             for (const std::int64_t at : {1000, 3000, 5000, 7000}) {
                 t.now = at;
                 t.status.ReplyReceived(3, MotorStatus::Busy);
             }
             // The pause keeps the first field at "Pauza" and does not hide the motor, whose time
             // counts from its first Busy: 7000 - 1000 = 6 s.
             t.status.PausePressed(true);
         },
         [] {
             RunSnapshot s = Running(2, 5);
             s.paused = true;
             s.startEnabled = true;
             return s;
         }(),
         "Pauza | Radek 3/5 | 0:00:07 | odpoved pred 0,0 s | !Motor 3: Busy 0:00:06"},
        {"two polls are not enough",
         [](Tracker& t) {
             StartPlain(t);
             // The answers lie 8 s apart, well over the limit, so it is their number alone that
             // keeps the motor off the line.
             for (const std::int64_t at : {1000, 9000}) {
                 t.now = at;
                 t.status.ReplyReceived(2, MotorStatus::Error);
             }
         },
         Running(2, 5), "Bezi | Radek 3/5 | 0:00:09 | odpoved pred 0,0 s"},
        {"an OK in between starts the count afresh",
         [](Tracker& t) {
             StartPlain(t);
             for (const std::int64_t at : {1000, 2000, 3000}) {
                 t.now = at;
                 t.status.ReplyReceived(2, MotorStatus::Error);
             }
             // Without this OK the six errors would span 8900 - 1000 = 7.9 s and name the motor.
             // After it the last three span 8900 - 4000 = 4.9 s, just short of the limit.
             t.status.ReplyReceived(2, MotorStatus::OK);
             for (const std::int64_t at : {4000, 5000, 8900}) {
                 t.now = at;
                 t.status.ReplyReceived(2, MotorStatus::Error);
             }
         },
         Running(2, 5), "Bezi | Radek 3/5 | 0:00:08 | odpoved pred 0,0 s"},
        {"a command sets the motors going afresh",
         [](Tracker& t) {
             StartPlain(t);
             for (const std::int64_t at : {1000, 2000, 3000, 6000}) {
                 t.now = at;
                 t.status.ReplyReceived(1, MotorStatus::Busy);
             }
             // By now four Busy answers span 5 s, enough to name the motor. The command drops
             // them, so the poll at 7000 is the first of a new count.
             t.status.CommandWritten("X*");
             t.now = 7000;
             t.status.ReplyReceived(1, MotorStatus::Busy);
         },
         Running(2, 5), "Bezi | Radek 3/5 | 0:00:07 | odpoved pred 0,0 s"},
        {"another job loaded after the run: nothing of it is shown",
         [](Tracker& t) {
             StartPlain(t);
             AdvanceAt(t, {1000, 2000});
             t.status.RunFinished();
             t.status.ReplyReceived(1, MotorStatus::OK);
             // The line number and the run time go with the run, even though the snapshot has
             // 100000 lines. The reply age stays, as it tells of the link and not of the job.
             t.status.ForgetRun();
         },
         Idle(100000), "Stoji | odpoved pred 0,0 s"},
        {"no reply since the port opened, overdue after 3 ticks + 1 s",
         [](Tracker& t) {
             StartPlain(t);
             // With the tick period in force before any TickIntervalChanged the limit is 3 x 300 +
             // 1000 = 1900 ms. One millisecond more marks the field; the next entry stays exactly
             // on the limit and is not marked.
             t.now = 1901;
         },
         Running(0, 5), "Bezi | Radek 1/5 | 0:00:01 | !bez odpovedi"},
        {"a reply exactly 3 ticks + 1 s ago is not overdue yet",
         [](Tracker& t) {
             StartPlain(t);
             t.status.ReplyReceived(1, MotorStatus::OK);
             t.now = 1900;
         },
         Running(0, 5), "Bezi | Radek 1/5 | 0:00:01 | odpoved pred 1,9 s"},
        {"port lost 100 ms after a command: it may not have arrived",
         [](Tracker& t) {
             StartPlain(t);
             t.now = 1000;
             t.status.CommandWritten("M1=142*");
             // A command is in doubt when the device goes within 100 ms of its write, the 100th
             // included. A later entry with 101 ms gets no warning.
             t.now = 1100;
             t.status.PortClosed(true);
         },
         [] {
             RunSnapshot s = Running(0, 5);
             s.portOpen = false;
             return s;
         }(),
         "Bezi | Radek 1/5 | 0:00:01 | !Port zavren | !Prikaz M1=142* mozna nedosel"},
        {"a reply after the write: the controller had read the command",
         [](Tracker& t) {
             StartPlain(t);
             t.now = 1000;
             t.status.CommandWritten("M1=142*");
             t.now = 1010;
             // The answer comes from motor 2 while the command was for M1: a reply from another
             // motor clears the doubt as well, so the loss only 40 ms after it raises no warning.
             t.status.ReplyReceived(2, MotorStatus::OK);
             t.now = 1050;
             t.status.PortClosed(true);
         },
         [] {
             RunSnapshot s = Running(0, 5);
             s.portOpen = false;
             return s;
         }(),
         "Bezi | Radek 1/5 | 0:00:01 | !Port zavren"},
        {"a reply before the write says nothing of the command",
         [](Tracker& t) {
             StartPlain(t);
             t.now = 990;
             // Told before CommandWritten, so it cannot vouch for the command, even though it is
             // just 10 ms older.
             t.status.ReplyReceived(2, MotorStatus::OK);
             t.now = 1000;
             t.status.CommandWritten("M1=142*");
             t.now = 1050;
             t.status.PortClosed(true);
         },
         [] {
             RunSnapshot s = Running(0, 5);
             s.portOpen = false;
             return s;
         }(),
         "Bezi | Radek 1/5 | 0:00:01 | !Port zavren | !Prikaz M1=142* mozna nedosel"},
        {"held with a line chosen: what Pauza sends next",
         [](Tracker& t) {
             StartPlain(t);
             t.status.ReplyReceived(1, MotorStatus::OK);
             // The hold puts "Drzeno" first and adds its reason, marked, with the button that goes
             // on. The chosen command follows as what is sent next.
             t.status.RunHeld(HoldReason::LinkLost);
         },
         [] {
             RunSnapshot s = Running(1, 5);
             s.held = HoldReason::LinkLost;
             s.chosenCommand = "M3=100*";
             return s;
         }(),
         "Drzeno | Radek 2/5 | 0:00:00 | odpoved pred 0,0 s | !Spojeni bylo preruseno, dal "
         "tlacitkem Pauza | dalsi: M3=100*"},
        {"a chosen command means nothing once the run is not held",
         [](Tracker& t) {
             StartPlain(t);
             t.status.ReplyReceived(1, MotorStatus::OK);
         },
         [] {
             RunSnapshot s = Running(1, 5);
             // The same command as in the entry above but with held left unset, so the "dalsi"
             // field must not appear.
             s.chosenCommand = "M3=100*";
             return s;
         }(),
         "Bezi | Radek 2/5 | 0:00:00 | odpoved pred 0,0 s"},
        {"a hold ended by STOP: the next run's estimate follows its own pace",
         [](Tracker& t) {
             StartPlain(t);
             AdvanceAt(t, {1000, 2000});
             t.status.RunHeld(HoldReason::LinkLost);
             t.now = 5000;
             // STOP comes while the hold still stands and must close it too. The new run then
             // counts from 20000: its advances at 21000, 22000 and 23000 take 1 s each, with
             // nothing of the old hold in them.
             t.status.StopPressed();
             t.now = 20000;
             t.status.RunStarted({}, 10);
             AdvanceAt(t, {21000, 22000, 23000});
             t.status.ReplyReceived(1, MotorStatus::OK);
         },
         Running(3, 10), "Bezi | Radek 4/10 | 0:00:03, zbyva ~0:00:07 | odpoved pred 0,0 s"},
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
             t.status.CommandWritten("M1=142*");
             // The argument tells a port closed by the program from a device that went away.
             // Written and closed at the same instant, the command would be in doubt if it were
             // true, as in the next entry.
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
             t.status.ReplyReceived(1, MotorStatus::OK);
             // The reopened port and the reply come first, so the line is drawn with a working
             // link, and it is the press that accounts for the missing warning.
             t.status.DalPressed();
         },
         Running(0, 5), "Bezi | Radek 1/5 | 0:00:00 | odpoved pred 0,0 s"},
    };
    for (const Situation& situation : situations) {
        SCOPED_TRACE(situation.name);
        // A new tracker for each entry, so no run, motor count or warning carries over from the
        // one before.
        Tracker t;
        situation.events(t);
        EXPECT_EQ(t.Line(situation.snapshot), situation.expected);
    }
}

// What "Start" said about split lines lasts until the next "Start" or another job.
TEST(RunStatus, StartWarningLastsUntilTheNextStartOrAnotherJob) {
    Tracker t;
    t.status.PortOpened();
    t.status.RunStarted({}, 1);
    // Must come after RunStarted, which clears the warning: set before it, the text would be lost.
    // It is drawn last and without the mark.
    t.status.SetStartWarning("Radek 3 se posle jako 2 prikazy");
    t.status.ReplyReceived(1, MotorStatus::OK);
    EXPECT_EQ(t.Line(Running(0, 4)),
              "Bezi | Radek 1/4 | 0:00:00 | odpoved pred 0,0 s | Radek 3 se posle jako 2 prikazy");
    t.status.RunStarted({}, 1);
    EXPECT_EQ(t.Line(Running(0, 4)), "Bezi | Radek 1/4 | 0:00:00 | odpoved pred 0,0 s");
    t.status.SetStartWarning("Radek 3 se posle jako 2 prikazy");
    t.status.RunFinished();
    // Clears the warning without a new start, together with the line number and the run time.
    t.status.ForgetRun();
    EXPECT_EQ(t.Line(Idle(4)), "Stoji | odpoved pred 0,0 s");
}

// The job check's finding is red, stands before the split lines' field, and lasts as that does.
TEST(RunStatus, JobFindingIsRedUntilTheNextStartOrAnotherJob) {
    Tracker t;
    t.status.PortOpened();
    t.status.RunStarted({}, 1);
    t.status.SetJobFinding("Radek 2: chybi * na konci (+1 dalsi)");
    t.status.SetStartWarning("Radek 3 se posle jako 2 prikazy");
    t.status.ReplyReceived(1, MotorStatus::OK);
    EXPECT_EQ(t.Line(Running(0, 4)),
              "Bezi | Radek 1/4 | 0:00:00 | odpoved pred 0,0 s | !Radek 2: chybi * na konci (+1 "
              "dalsi) | Radek 3 se posle jako 2 prikazy");
    // One start clears the finding and the split lines' warning together, so whoever starts a run
    // has to set both again afterwards.
    t.status.RunStarted({}, 1);
    EXPECT_EQ(t.Line(Running(0, 4)), "Bezi | Radek 1/4 | 0:00:00 | odpoved pred 0,0 s");
    t.status.SetJobFinding("Radek 2: chybi * na konci");
    t.status.RunFinished();
    t.status.ForgetRun();
    EXPECT_EQ(t.Line(Idle(4)), "Stoji | odpoved pred 0,0 s");
}

TEST(RunStatus, ReplyAgeUsesTheWindowsDecimalMark) {
    Tracker t;
    t.status.PortOpened();
    t.status.ReplyReceived(1, MotorStatus::OK);
    // One decimal is kept, so 12345 ms reads 12.3, with the mark that Line hands on to Fields. No
    // run was started, so there is no run time on the line.
    t.now = 12345;
    EXPECT_EQ(t.Line(Idle(0), '.'), "Stoji | Radek -/0 | !odpoved pred 12.3 s");
}

TEST(RunStatus, PiecesArePassesOrWholeRunsWithoutALoop) {
    Tracker t;
    // The count goes on from what the counter already holds: 25 and two passes make 27.
    t.pieces.Set(25);
    t.status.RunStarted({1, 3, 1}, 2);
    t.PassCompleted();
    t.PassCompleted();
    t.status.RunFinished();
    EXPECT_EQ(t.pieces.Get(), 27);  // the passes; the end of a loop job adds none

    // With an empty span the finish itself makes the piece, one for the whole run whatever the
    // number of cycles: 27 + 1 = 28, not 29.
    t.status.RunStarted({}, 2);
    t.status.RunFinished();
    EXPECT_EQ(t.pieces.Get(), 28);  // a job without a loop end: one piece at its end
}

TEST(RunStatus, AFinishWithoutAStartIsNoRun) {
    // "Start" failed (an overflowing K1) and left its selection, which the ticks run out.
    Tracker t;
    // With no RunStarted before it the finish counts no piece, and the line says "Stoji" rather
    // than "Hotovo" and has no run time.
    t.status.RunFinished();
    EXPECT_EQ(t.pieces.Get(), 0);
    EXPECT_EQ(t.Line(Idle(1)), "Stoji | Radek -/1 | bez odpovedi");
}

TEST(RunStatus, FindLoopFindsTheLoopEndWhosePassesArePieces) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        int start, end, loopEnds;
        std::int32_t cycles;
        // True when there is no loop end at all, or exactly one with a count above 0. Two loop
        // ends, or one with a count of 0 or less, leave the end unknown.
        bool endKnown;
    };
    const std::vector<Case> cases = {
        {"one loop", {"A*", "loop", "X*", "Endl", "B*"}, 1, 3, 1, 3, true},
        {"line 0 goes out as typed", {"ENDL", "LOOP", "ENDL", "LOOP", "ENDL"}, 1, 2, 2, 3, false},
        {"no loop end", {"A*", "LOOP", "X*"}, -1, -1, 0, 3, true},
        {"an ENDL without a LOOP goes back to line 0",
         {"A*", "X*", "ENDL", "B*"},
         0,
         2,
         1,
         3,
         true},
        {"a caption is no LOOP line", {"LOOP 3", "ENDL", "A*"}, 0, 1, 1, 3, true},
        {"a LOOP on line 0 is the loop start", {"LOOP", "X*", "ENDL"}, 0, 2, 1, 2, true},
        {"nested: the outer ENDL makes the pieces",
         {"A*", "LOOP", "X*", "LOOP", "Y*", "ENDL", "Z*", "ENDL"},
         3,
         7,
         2,
         2,
         false},
        {"a LOOP never closed: its first ENDL",
         {"LOOP", "A*", "LOOP", "B*", "ENDL"},
         2,
         4,
         1,
         2,
         true},
        {"two loops one after the other: the first",
         {"A*", "LOOP", "X*", "ENDL", "LOOP", "Y*", "ENDL"},
         1,
         3,
         2,
         2,
         false},
        {"a count of 0 runs until STOP", {"A*", "LOOP", "X*", "ENDL"}, 1, 3, 1, 0, false},
        {"a wrapped (negative) count as well", {"A*", "LOOP", "X*", "ENDL"}, 1, 3, 1, -2, false},
        {"no loop with a count of 0 still ends", {"A*", "B*"}, -1, -1, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LoopSpan span = FindLoop(LineList(c.lines));
        EXPECT_EQ(span.start, c.start);
        EXPECT_EQ(span.end, c.end);
        EXPECT_EQ(span.loopEnds, c.loopEnds);
        EXPECT_EQ(RunEndKnown(span, c.cycles), c.endKnown);
    }
}

// The run time and the estimate stand still while the run is paused or held (a lost link, the
// journal that cannot be written) and go on from where they stood once it is let go. Three
// advances at 1 s from a start at 0; the selection on line 4 of 10 leaves 7 advances.
TEST(RunStatus, TheClockAndTheEstimateStandStillWhileTheRunStands) {
    RunSnapshot paused = Running(3, 10);
    paused.paused = true;
    paused.startEnabled = true;
    RunSnapshot heldForLink = Running(3, 10);
    heldForLink.held = HoldReason::LinkLost;
    heldForLink.portOpen = false;
    RunSnapshot heldForJournal = Running(3, 10);
    heldForJournal.held = HoldReason::JournalFailed;
    RunSnapshot pausedAndHeld = paused;
    pausedAndHeld.held = HoldReason::JournalFailed;
    struct Case {
        const char* name;
        std::function<void(Tracker&)> events;  // after the three advances, ends at the drawing
        RunSnapshot snapshot;
        std::int64_t runTimeMs;
        // In milliseconds, and empty once STOP has ended the run, as nothing is left to estimate.
        std::optional<std::int64_t> remainingMs;
    };
    const std::vector<Case> cases = {
        {"running", [](Tracker& t) { t.now = 3500; }, Running(3, 10), 3500, 7000},
        {"paused for 10 s",
         [](Tracker& t) {
             t.status.PausePressed(true);
             t.now = 13000;
         },
         paused, 3000, 7000},
        {"held for the lost link for 10 s",
         [](Tracker& t) {
             t.status.PortClosed(true);
             t.status.RunHeld(HoldReason::LinkLost);
             t.now = 13000;
         },
         heldForLink, 3000, 7000},
        {"held for the journal for 10 s",
         [](Tracker& t) {
             t.status.RunHeld(HoldReason::JournalFailed);
             t.now = 13000;
         },
         heldForJournal, 3000, 7000},
        {"held within a pause",
         [](Tracker& t) {
             t.status.PausePressed(true);
             t.now = 5000;
             // The clock already stands since 3000. The hold that begins inside the pause must
             // neither move that point to 5000 nor be taken off a second time.
             t.status.RunHeld(HoldReason::JournalFailed);
             t.now = 13000;
         },
         pausedAndHeld, 3000, 7000},
        {"let go after a pause: on from where it stood",
         [](Tracker& t) {
             t.status.PausePressed(true);
             t.now = 13000;
             t.status.PausePressed(false);
             // 13500 less the 10000 ms of pause is 3500. The estimate waits for the next advance
             // and stays at 7000.
             t.now = 13500;
         },
         Running(3, 10), 3500, 7000},
        {"let go after a hold, the next advance 1 s of running later: the hold is no part of the "
         "pace",
         [](Tracker& t) {
             t.now = 3500;
             t.status.RunHeld(HoldReason::LinkLost);
             t.now = 13500;
             // Releasing Pauza ends a hold too. The hold from 3500 to 13500 leaves the advance at
             // 14000 only 1000 ms after the one before it, so 6 advances remain at 1 s. Counted
             // in, that advance would take 11 s and raise the estimate to 21 s.
             t.status.PausePressed(false);
             AdvanceAt(t, {14000});
         },
         Running(4, 10), 4000, 6000},
        {"a hold and a pause after it, let go by two presses of Pauza",
         [](Tracker& t) {
             t.status.RunHeld(HoldReason::LinkLost);
             t.now = 8000;
             t.status.PausePressed(true);  // ends the hold, pausing
             t.now = 9000;
             t.status.PausePressed(false);
             // The hold and the pause after it form one standstill from 3000 to 9000, so the run
             // time is 9200 - 6000 = 3200.
             t.now = 9200;
         },
         Running(3, 10), 3200, 7000},
        {"STOP during a hold: the time stays as the hold found it",
         [](Tracker& t) {
             t.status.RunHeld(HoldReason::LinkLost);
             t.now = 8000;
             t.status.StopPressed();
             t.now = 20000;
         },
         Idle(10), 3000, std::nullopt},
        {"STOP during a pause, then Pauza: the time stays as the pause found it",
         [](Tracker& t) {
             t.status.PausePressed(true);
             t.now = 8000;
             t.status.StopPressed();
             t.now = 9000;
             // The run is over by now, so this release must not set its clock going again: by
             // 20000 it would have added 11 s.
             t.status.PausePressed(false);
             t.now = 20000;
         },
         Idle(10), 3000, std::nullopt},
    };
    for (const Case& c : cases) {
        Tracker t;
        StartPlain(t);
        AdvanceAt(t, {1000, 2000, 3000});
        c.events(t);
        // View gives plain milliseconds, so a difference the drawn line would hide, such as 3200
        // against 3000, is caught here.
        const RunView view = t.status.View(c.snapshot, ',');
        EXPECT_EQ(view.runTimeMs, c.runTimeMs) << c.name;
        EXPECT_EQ(view.remainingMs, c.remainingMs) << c.name;
    }
}

// A run started while paused has not worked until "Pauza" lets it go.
TEST(RunStatus, ARunStartedPausedCountsFromItsRelease) {
    Tracker t;
    t.status.PortOpened();
    // Pressed before there is a run: the pause has to outlive RunStarted, which must not set the
    // clock going by itself.
    t.status.PausePressed(true);
    t.now = 1000;
    t.status.RunStarted({}, 1);
    t.now = 6000;
    RunSnapshot paused = Running(0, 3);
    paused.paused = true;
    paused.startEnabled = true;
    EXPECT_EQ(t.status.View(paused, ',').runTimeMs, 0);
    // Only the time from this release at 6000 to 8000 counts. The 5000 ms between the start and
    // the release are not part of the run time.
    t.status.PausePressed(false);
    t.now = 8000;
    EXPECT_EQ(t.status.View(Running(0, 3), ',').runTimeMs, 2000);
}

// A piece during which a command was named "mozna nedosel" is unsure: known while it is under
// way and told with its count; the piece after it is sure again unless it has one of its own.
TEST(RunStatus, APieceDuringWhichACommandMayHaveBeenLostIsUnsure) {
    struct Case {
        const char* name;
        std::function<void(Tracker&)> duringThePiece;  // the port open, a command written at 1000
        bool unsure;
    };
    const std::vector<Case> cases = {
        {"the device gone 50 ms after the command",
         [](Tracker& t) {
             t.now = 1050;
             t.status.PortClosed(true);
         },
         true},
        {"gone, the port opened again and the piece ended later",
         [](Tracker& t) {
             t.now = 1100;
             t.status.PortClosed(true);
             t.now = 5000;
             t.status.PortOpened();
             // Going on, a new command and a reply to it do not make the piece sure again: the
             // doubt stays with the piece until it is counted.
             t.status.PausePressed(false);
             t.status.CommandWritten("M2=7*");
             t.status.ReplyReceived(2, MotorStatus::OK);
         },
         true},
        {"gone 101 ms after the command: it had left",
         [](Tracker& t) {
             t.now = 1101;
             t.status.PortClosed(true);
         },
         false},
        {"a reply after the command: the controller had read it",
         [](Tracker& t) {
             // The clock still stands at 1000, the instant of the command. The order of the two
             // calls is what makes this a reply after it.
             t.status.ReplyReceived(1, MotorStatus::OK);
             t.now = 1050;
             t.status.PortClosed(true);
         },
         false},
        {"the program closed the port itself",
         [](Tracker& t) {
             t.now = 1050;
             t.status.PortClosed(false);
         },
         false},
    };
    for (const Case& c : cases) {
        Tracker t;
        t.status.PortOpened();
        t.status.RunStarted({1, 3, 1}, 3);
        t.now = 1000;
        t.status.CommandWritten("M3=142*");
        c.duringThePiece(t);
        EXPECT_EQ(t.status.View(Running(2, 5), ',').pieceUnsure, c.unsure) << c.name;
        t.PassCompleted();
        EXPECT_EQ(t.status.LastPieceUnsure(), c.unsure) << c.name;
        // Drawn without Line, so the snapshot does not carry the tracker's passesDone. That is
        // enough here, as the two flags are all that is read from it.
        const RunView afterThePiece = t.status.View(Running(2, 5), ',');
        EXPECT_EQ(afterThePiece.lastPieceUnsure, c.unsure) << c.name;
        EXPECT_FALSE(afterThePiece.pieceUnsure) << c.name;
        EXPECT_EQ(t.pieces.Get(), 1) << c.name;  // counted made either way

        // The second piece gets a command and no loss, so the flag of the first must not stick to
        // it.
        t.status.PortOpened();
        t.status.CommandWritten("M1=5*");
        t.PassCompleted();
        EXPECT_FALSE(t.status.LastPieceUnsure()) << c.name;
    }

    // A job without a loop end makes its piece at its end: unsure as well.
    Tracker plain;
    plain.status.PortOpened();
    plain.status.RunStarted({}, 1);
    plain.status.CommandWritten("M1=5*");
    // The loss comes at the same instant as the write, within the 100 ms, and the finish then
    // passes the doubt on to the one piece of the run.
    plain.status.PortClosed(true);
    plain.status.RunFinished();
    EXPECT_TRUE(plain.status.LastPieceUnsure());
    // The next run begins sure.
    plain.status.RunStarted({}, 1);
    EXPECT_FALSE(plain.status.View(Running(0, 1), ',').lastPieceUnsure);
}

TEST(RunStatus, RunTimeIsHoursMinutesSeconds) {
    // Fractions are dropped, not rounded: 59999 ms is still 59 s. Hours take as many digits as
    // they need, so 36000000 + 61000 ms, which is 10 h, 1 min and 1 s, gives 10:01:01. A time
    // below zero is shown as zero.
    EXPECT_EQ(FormatRunTime(0), "0:00:00");
    EXPECT_EQ(FormatRunTime(59999), "0:00:59");
    EXPECT_EQ(FormatRunTime(3599999), "0:59:59");
    EXPECT_EQ(FormatRunTime(36000000 + 61000), "10:01:01");
    EXPECT_EQ(FormatRunTime(-5), "0:00:00");
}

}  // namespace
}  // namespace tarkelo
