/*
 * Replays run events on a clock the case sets, turns the resulting view into a snapshot and checks
 * it field by field; a last test checks the JSON written from a snapshot. The events act on a
 * Tracker, Window supplies the window's side, and the test joins the two before GatherSnapshot
 * takes the view apart. The expected snapshot is built separately, from shared values that the
 * case then changes. The events have to run first, since the pass count, the window's alarms and
 * the time of drawing come out of them.
 */
#include "telemetry/status_snapshot.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "run/run_status.h"

namespace tarkelo {
namespace {

// The status line's model on a clock the test sets, so the view is the very one the window draws
// from; with the sequencer's count of passes and the red fields the window adds after the run's.
struct Tracker {
    // Members are initialised in the order they are declared, so the clock and the counter stand
    // before the status built on them. The status's clock holds this object's address: a copied
    // Tracker would go on reading the time of the one it was copied from.
    std::int64_t now = 0;
    PieceCounter pieces;
    RunStatus status{[this] { return now; }, pieces};
    std::int64_t passesDone = 0;
    std::vector<std::string> windowAlarms;

    // The sequencer counts the pass, then tells of it.
    void PassCompleted() {
        ++passesDone;
        status.PassCompleted();
    }
};

RunSnapshot Window(int selection, int lines, bool portOpen, std::int32_t loopCount = 5) {
    RunSnapshot s;
    s.startEnabled = selection < 0;
    s.selection = selection;
    s.lines = lines;
    s.loopCount = loopCount;
    s.portOpen = portOpen;
    return s;
}

struct SnapshotCase {
    const char* name;
    std::function<void(Tracker&)> events;  // ends with the clock at the moment of drawing
    RunSnapshot window;
    std::function<void(StatusSnapshot&)> expect;  // changes to an idle, closed-port snapshot
};

// GoogleTest finds this by the argument's namespace and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const SnapshotCase& c, std::ostream* os) {
    *os << c.name;
}

// A run of a 6-line job looping over lines 0..4, 5 cycles, advancing once a second from 1 s;
// the latest reply 400 ms before the drawing.
void LoopRun(Tracker& t) {
    t.status.PortOpened();
    t.status.RunStarted({0, 4, 1}, 5);
    for (std::int64_t at : {1000, 2000, 3000, 4000}) {
        t.now = at;
        t.status.LineAdvanced();
    }
    // With one pass done the snapshot is expected in pass 2. The drawing at 4500 ms gives a run
    // time of 0:00:04, and the reply at 4100 ms an age of 0, as both are cut to whole seconds.
    t.PassCompleted();
    t.now = 4100;
    t.status.ReplyReceived(1, MotorStatus::OK);
    t.now = 4500;
}

const SnapshotCase kCases[] = {
    {"IdleWithThePortClosed", [](Tracker&) {}, Window(-1, 3, false),
     [](StatusSnapshot& s) { s.state = "Stoji", s.lines = 3, s.alarms = {"Port zavren"}; }},
    {"RunningALoopWithItsEstimate", LoopRun, Window(2, 6, true),
     [](StatusSnapshot& s) {
         s.state = "Bezi", s.line = 3, s.lines = 6, s.pass = 2, s.passes = 5;
         s.runTime = "0:00:04", s.remaining = "0:00:20";
         s.portOpen = true, s.replyAgeSeconds = 0;
     }},
    {"LoopWithoutAKnownEnd",
     [](Tracker& t) {
         t.status.PortOpened();
         // A cycle count of 0 is a loop without an end: the pass is still counted, but the total
         // and the remaining time stay unknown. 61000 ms make 0:01:01.
         t.status.RunStarted({0, 2, 1}, 0);
         t.now = 61000;
         t.status.ReplyReceived(2, MotorStatus::Busy);
     },
     Window(1, 3, true, 0),
     [](StatusSnapshot& s) {
         s.state = "Bezi", s.line = 2, s.lines = 3, s.pass = 1;
         s.runTime = "0:01:01", s.portOpen = true, s.replyAgeSeconds = 0;
     }},
    {"NoReplyYet",
     [](Tracker& t) {
         t.status.PortOpened();
         // The port has been open for half a second without a reply, so there is no age to give
         // and nothing is overdue yet.
         t.now = 500;
     },
     Window(-1, 0, true),
     [](StatusSnapshot& s) { s.state = "Stoji", s.lines = 0, s.portOpen = true; }},
    {"ReplyOverdue",
     [](Tracker& t) {
         t.status.PortOpened();
         t.status.ReplyReceived(3, MotorStatus::OK);
         // The age is cut to 12 whole seconds in its own field, while the alarm keeps the tenths,
         // as 12,3.
         t.now = 12300;
     },
     Window(-1, 0, true),
     [](StatusSnapshot& s) {
         s.state = "Stoji", s.lines = 0, s.portOpen = true, s.replyAgeSeconds = 12;
         s.replyOverdue = true, s.alarms = {"odpoved pred 12,3 s"};
     }},
    {"CommandThatMayNotHaveArrived",
     [](Tracker& t) {
         t.status.PortOpened();
         t.status.RunStarted({}, 1);
         t.now = 1000;
         t.status.CommandWritten("M1=142*");
         // The port closes 20 ms after the command was written and before any reply, so the
         // command is named as perhaps lost. The hold at 1020 ms also stops the run time: it stays
         // 0:00:01 although the drawing comes at 2000 ms.
         t.now = 1020;
         t.status.PortClosed(true);
         t.status.RunHeld(HoldReason::LinkLost);
         t.now = 2000;
     },
     [] {
         // Window has no parameter for a hold, so a lambda called on the spot sets it while the
         // table is being built.
         RunSnapshot w = Window(0, 2, false);
         w.held = HoldReason::LinkLost;
         return w;
     }(),
     [](StatusSnapshot& s) {
         s.state = "Drzeno", s.line = 1, s.lines = 2, s.runTime = "0:00:01";
         s.lostCommand = "M1=142*";
         s.alarms = {"Port zavren", "Prikaz M1=142* mozna nedosel",
                     "Spojeni bylo preruseno, dal tlacitkem Pauza"};
     }},
    // What "Start" says of a split line names a line too; it is no selection. The window's own
    // red field comes after the run's.
    {"StartWarningAndTheWindowsAlarm",
     [](Tracker& t) {
         t.status.PortOpened();
         t.status.RunStarted({}, 1);
         t.status.SetStartWarning("Radek 3 se posle jako 2 prikazy");
         t.status.ReplyReceived(1, MotorStatus::OK);
         // These stay beside the status until the test puts them into the finished view. The start
         // warning set above is not expected among the alarms.
         t.windowAlarms = {"Na COM7 je jine zarizeni, port neotevren (prijme ho Zmenit)"};
         t.now = 1500;
     },
     Window(0, 4, true),
     [](StatusSnapshot& s) {
         s.state = "Bezi", s.line = 1, s.lines = 4, s.runTime = "0:00:01";
         s.portOpen = true, s.replyAgeSeconds = 1;
         s.alarms = {"Na COM7 je jine zarizeni, port neotevren (prijme ho Zmenit)"};
     }},
};

class Snapshot : public ::testing::TestWithParam<SnapshotCase> {};

TEST_P(Snapshot, TakesTheStatusLineApart) {
    const SnapshotCase& c = GetParam();
    Tracker tracker;
    c.events(tracker);
    // Set after the events, so whatever a completed pass may have added is overwritten and 27
    // holds for all the cases.
    tracker.pieces.Set(27);
    RunSnapshot window = c.window;
    window.passesDone = tracker.passesDone;
    RunView view = tracker.status.View(window, ',');
    view.windowAlarms = tracker.windowAlarms;
    // Used only for the text shown when a check fails, so that the whole status line can be read
    // next to the wrong field.
    const std::vector<StatusField> fields = StatusFieldsOf(view);
    MotorStateTable motors;
    // Motor 2 is left unset on purpose: it must keep its place between the other two, and is
    // expected as TimeOut.
    motors[1] = MotorStatus::OK;
    motors[3] = MotorStatus::Error;
    const StatusSnapshot got = GatherSnapshot(view, motors, "/home/op/ulohy/kabel 3.txt");

    StatusSnapshot want;
    want.pieces = 27;
    want.job = "kabel 3.txt";
    want.motors = {MotorStatus::OK, MotorStatus::TimeOut, MotorStatus::Error};
    // Runs last, so a case can override the shared values above.
    c.expect(want);
    const std::string line = JoinStatus(fields, "!");
    EXPECT_EQ(got.state, want.state) << line;
    EXPECT_EQ(got.line, want.line) << line;
    EXPECT_EQ(got.lines, want.lines) << line;
    EXPECT_EQ(got.pass, want.pass) << line;
    EXPECT_EQ(got.passes, want.passes) << line;
    EXPECT_EQ(got.pieces, want.pieces);
    EXPECT_EQ(got.runTime, want.runTime) << line;
    EXPECT_EQ(got.remaining, want.remaining) << line;
    EXPECT_EQ(got.motors, want.motors);
    EXPECT_EQ(got.portOpen, want.portOpen) << line;
    EXPECT_EQ(got.replyAgeSeconds, want.replyAgeSeconds) << line;
    EXPECT_EQ(got.replyOverdue, want.replyOverdue) << line;
    EXPECT_EQ(got.lostCommand, want.lostCommand) << line;
    EXPECT_EQ(got.alarms, want.alarms) << line;
    EXPECT_EQ(got.job, want.job);
}

INSTANTIATE_TEST_SUITE_P(Cases, Snapshot, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return info.param.name; });

QJsonObject Parsed(const std::string& json) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(json), &error);
    // The test goes on after a parse error; the object is then empty, and the checks of its values
    // fail as well.
    EXPECT_EQ(error.error, QJsonParseError::NoError) << json;
    return document.object();
}

TEST(StatusJson, HoldsEveryValueWithNullsForWhatIsNotKnown) {
    StatusSnapshot s;
    s.state = "Bezi";
    s.line = 3;
    s.lines = 6;
    s.passes = std::nullopt;
    s.pass = 2;
    // Too large for 32 bits, so a count narrowed to an int on its way would show; it is read back
    // with toInteger for the same reason.
    s.pieces = 1234567890123;
    s.runTime = "1:02:03";
    s.motors = {MotorStatus::OK, MotorStatus::Busy, MotorStatus::NA};
    s.portOpen = true;
    s.replyAgeSeconds = 4;
    s.replyOverdue = true;
    s.alarms = {"odpoved pred 4,2 s", "uvozovky \" a \\ a\tTab"};
    s.job = "kabel \"A\".txt";
    const QJsonObject o = Parsed(StatusJson(s, "linka/3", "1.2"));

    EXPECT_EQ(o.value("machine").toString(), "linka/3");
    EXPECT_EQ(o.value("state").toString(), "Bezi");
    EXPECT_EQ(o.value("line").toInt(), 3);
    EXPECT_EQ(o.value("lines").toInt(), 6);
    EXPECT_EQ(o.value("pass").toInt(), 2);
    // A key that is absent gives an undefined value, for which isNull is false, so this proves
    // that the key is there and holds null.
    EXPECT_TRUE(o.value("passes").isNull());
    EXPECT_EQ(o.value("pieces").toInteger(), 1234567890123);
    EXPECT_EQ(o.value("run_time").toString(), "1:02:03");
    EXPECT_TRUE(o.value("remaining").isNull());
    EXPECT_EQ(o.value("motors").toArray(), (QJsonArray{"OK", "Busy", "N/A"}));
    const QJsonObject link = o.value("link").toObject();
    EXPECT_EQ(link.value("open").toBool(), true);
    EXPECT_EQ(link.value("reply_age_s").toInt(), 4);
    EXPECT_EQ(link.value("reply_overdue").toBool(), true);
    EXPECT_TRUE(link.value("lost_command").isNull());
    EXPECT_EQ(o.value("alarms").toArray(),
              (QJsonArray{"odpoved pred 4,2 s", "uvozovky \" a \\ a\tTab"}));
    EXPECT_EQ(o.value("job").toString(), "kabel \"A\".txt");
    EXPECT_EQ(o.value("version").toString(), "1.2");
    // The fourteen keys checked above, with link counted as one. A key added to the message has to
    // raise this number.
    EXPECT_EQ(o.size(), 14);
}

}  // namespace
}  // namespace tarkelo
