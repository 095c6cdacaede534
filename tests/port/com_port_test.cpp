// TComPort against tarkelo-sim on a real pseudo-terminal.

#include "port/com_port.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "link/link_state.h"
#include "link/protocol.h"
#include "link/traffic_log.h"
#include "port/port_failure.h"
#include "simulator.h"
#include "temp_dir.h"
#include "wait_for.h"

namespace tarkelo {
namespace {

using testing::Simulator;
using testing::TempDir;
using testing::WaitFor;

// Collects what the protocol hands to the log, to count bytes and replies.
class CountingLog : public TrafficLog {
  public:
    void LogReceived(std::string_view chunk) override {
        received += chunk.size();
        frames += static_cast<int>(std::count(chunk.begin(), chunk.end(), '*'));
    }
    std::size_t received = 0;
    int frames = 0;
};

class ComPortTest : public ::testing::Test {
  protected:
    std::string Path(const char* name) const { return dir.File(name); }

    // A simulator at "<dir>/sim" with a trace; fails the test when it does not start.
    Simulator& StartSim(QStringList options = {}) {
        sim = std::make_unique<Simulator>(Path("sim"), std::move(options), Path("trace.txt"));
        EXPECT_TRUE(sim->Start());
        port.SetPort(sim->PortName());
        return *sim;
    }

    // The port wired to the protocol as the window wires it.
    void HookProtocol() {
        port.OnRxChar = [this](TComPort& sender, int count) {
            EXPECT_EQ(&sender, &port);
            EXPECT_GE(count, 1);
            EXPECT_TRUE(port.Connected());
            protocol.BytesArrived(count);
        };
    }

    TempDir dir;
    std::unique_ptr<Simulator> sim;
    TComPort port;
    LinkState state;
    CountingLog log;
    ControllerProtocol protocol{state, port, log};
};

TEST_F(ComPortTest, OpenAndCloseRaiseTheirEventsInOrder) {
    StartSim();
    std::vector<std::string> events;
    port.OnAfterOpen = [&](TComPort&) {
        events.push_back(port.Connected() ? "open, connected" : "open, closed");
    };
    port.OnAfterClose = [&](TComPort&) {
        events.push_back(port.Connected() ? "close, connected" : "close, closed");
    };
    port.Open();
    port.Open();  // already open: nothing happens
    EXPECT_TRUE(port.Connected());
    port.Close();
    port.Close();  // already closed: no event
    EXPECT_FALSE(port.Connected());
    port.Open();
    port.Close();
    EXPECT_EQ(events, (std::vector<std::string>{"open, connected", "close, closed",
                                                "open, connected", "close, closed"}));
}

// Every name of the device shares one lock: the link, the device itself, another program. The
// refusal names the device as the port names it and, for another program, that program's PID.
TEST_F(ComPortTest, AnOpenPortIsHeldExclusively) {
    StartSim();
    char device[PATH_MAX];
    ASSERT_NE(realpath(sim->LinkPath().c_str(), device), nullptr);

    port.Open();
    for (const std::string& path : {sim->LinkPath(), std::string(device)}) {
        TComPort second;
        second.SetPort("COM" + path);
        try {
            second.Open();
            ADD_FAILURE() << "a second opening of " << path << " succeeded";
        } catch (const EComPort& error) {
            EXPECT_EQ(error.OsError(), EBUSY) << error.what();
            EXPECT_EQ(error.Device(), path);
            EXPECT_EQ(error.HolderPid(), 0) << "this process was named as another program";
        }
        EXPECT_FALSE(second.Connected());
    }
    port.Close();

    QProcess holder;
    holder.start(QCoreApplication::applicationFilePath(),
                 {"--hold", QString::fromStdString(sim->PortName())});
    ASSERT_TRUE(holder.waitForReadyRead(5000));
    ASSERT_EQ(holder.readLine().trimmed().toStdString(), "held");
    try {
        port.Open();
        ADD_FAILURE() << "opened a port that another program holds";
    } catch (const EComPort& error) {
        EXPECT_EQ(error.OsError(), EBUSY) << error.what();
        EXPECT_EQ(error.HolderPid(), holder.processId());
    }
    EXPECT_FALSE(port.Connected());
    holder.closeWriteChannel();
    ASSERT_TRUE(holder.waitForFinished(5000));
    EXPECT_EQ(holder.exitCode(), 0);
    port.Open();
    EXPECT_TRUE(port.Connected());
}

TEST_F(ComPortTest, NamesThatDoNotOpenLeaveThePortClosed) {
    const std::string regularFile = Path("plain.txt");
    std::ofstream(regularFile) << "M1=OK*";
    struct Case {
        std::string name;
        std::string device;  // as the failure names it
        int error;
    };
    const Case cases[] = {
        {"COM", "", ENOENT},
        {"COM99999", "/dev/ttyS99998", ENOENT},
        {"COM1 ", "/dev/1 ", ENOENT},
        {"COM 1", "/dev/ 1", ENOENT},
        {"COM" + Path("nothing-here"), Path("nothing-here"), ENOENT},
        {"COM" + regularFile, regularFile, ENOTTY},
        {"COM" + dir.Path().string(), dir.Path().string(), EISDIR},
    };
    int events = 0;
    port.OnAfterOpen = [&](TComPort&) { ++events; };
    port.OnAfterClose = [&](TComPort&) { ++events; };
    for (const Case& c : cases) {
        port.SetPort(c.name);
        try {
            port.Open();
            ADD_FAILURE() << "opened \"" << c.name << '"';
        } catch (const EComPort& error) {
            EXPECT_EQ(error.OsError(), c.error) << c.name << ": " << error.what();
            EXPECT_EQ(error.Device(), c.device) << c.name;
        }
        EXPECT_FALSE(port.Connected()) << c.name;
    }
    EXPECT_EQ(events, 0);
    // Nothing is left held: a good name opens right after.
    StartSim();
    port.Open();
    EXPECT_TRUE(port.Connected());
}

// Replies in pieces, behind garbage frames (NUL and bytes above 127 among them), late, BUSY and
// ERROR all reach the motor states through the protocol.
TEST_F(ComPortTest, RepliesReachTheMotorStates) {
    struct Case {
        const char* what;
        QStringList options;
        MotorStatus expected;  // of each motor after one poll
    };
    const Case cases[] = {
        {"plain", {}, MotorStatus::OK},
        {"in five pieces", {"--chunks", "5"}, MotorStatus::OK},
        {"in bytes", {"--chunks", "20", "--chunk-gap", "0"}, MotorStatus::OK},
        {"behind garbage", {"--noise", "40"}, MotorStatus::OK},
        {"late", {"--delay", "40"}, MotorStatus::OK},
        {"error", {"--error", "1", "--error", "2", "--error", "3"}, MotorStatus::Error},
    };
    HookProtocol();
    for (const Case& c : cases) {
        port.Close();
        StartSim(c.options);
        port.Open();
        state.MotorStates.SetAll(MotorStatus::NA);
        for (int poll = 0; poll < 3; ++poll) {
            protocol.SendPoll();
            const int motor = state.PollMotor;
            EXPECT_TRUE(WaitFor([&] { return state.MotorStates[motor] == c.expected; }))
                << c.what << ", motor " << motor << " is "
                << MotorStatusName(state.MotorStates[motor]);
        }
    }
}

TEST_F(ComPortTest, BusyAfterACommandForTheGivenPolls) {
    StartSim({"--busy", "2", "--busy-motor", "3"});
    HookProtocol();
    port.Open();
    state.PollMotor = 2;  // the next poll asks motor 3
    state.PendingCommand = "M123=0*";
    protocol.SendCommand();
    std::vector<MotorStatus> seen;
    for (int round = 1; round <= 3; ++round) {
        protocol.SendPoll();  // 3, then 1, 2, 3 ...
        protocol.SendPoll();
        protocol.SendPoll();
        ASSERT_TRUE(WaitFor([&] { return log.frames == 3 * round; }));
        seen.push_back(state.MotorStates[3]);
        EXPECT_EQ(state.MotorStates[1], MotorStatus::OK);
        EXPECT_EQ(state.MotorStates[2], MotorStatus::OK);
    }
    EXPECT_EQ(seen,
              (std::vector<MotorStatus>{MotorStatus::Busy, MotorStatus::Busy, MotorStatus::OK}));
}

// Replies that come in while a long write waits are announced only after the write has returned.
TEST_F(ComPortTest, NoReceiveEventRunsInsideAWrite) {
    StartSim();
    bool writing = false;
    int eventsInsideWrite = 0;
    std::size_t received = 0;
    port.OnRxChar = [&](TComPort&, int count) {
        eventsInsideWrite += writing ? 1 : 0;
        received += port.Read(count).size();
    };
    port.Open();
    std::string polls;
    for (int i = 0; i < 20000; ++i) {
        polls += "M1?*";
    }
    writing = true;
    port.Write(polls);
    writing = false;
    // All of it has gone out by the time the write returns: the simulator hears every byte while
    // the event loop stands still.
    for (int i = 0; i < 5000 && sim->HeardBytes() < polls.size(); ++i) {
        QThread::msleep(1);
    }
    EXPECT_EQ(sim->HeardBytes(), polls.size());
    const std::size_t replyBytes = 20000 * std::string("M1=OK*\r\n").size();
    EXPECT_TRUE(WaitFor([&] { return received == replyBytes; }, 20000)) << received;
    EXPECT_EQ(eventsInsideWrite, 0);
}

// A reply that has reached the port when it is closed is handed over during the closing, with
// the port still open, before the closing event.
TEST_F(ComPortTest, AReceiveEventWaitingAtCloseIsHandledDuringTheClose) {
    StartSim();
    std::vector<std::string> events;
    port.OnRxChar = [&](TComPort&, int count) {
        events.push_back(std::string(port.Connected() ? "rx, connected: " : "rx, closed: ") +
                         port.Read(count));
    };
    port.OnAfterClose = [&](TComPort&) { events.push_back("close"); };
    port.Open();
    port.Write("M2?*");
    // The event loop does not run here, so the reply waits for its receive event.
    for (int i = 0; i < 5000 && !sim->TraceHas("TX", "M2=OK*"); ++i) {
        QThread::msleep(1);
    }
    ASSERT_TRUE(sim->TraceHas("TX", "M2=OK*"));
    QThread::msleep(200);  // the bytes cross the terminal
    port.Close();
    EXPECT_EQ(events, (std::vector<std::string>{"rx, connected: M2=OK*\r\n", "close"}));
    // Nothing of it comes later.
    QCoreApplication::processEvents();
    EXPECT_EQ(events.size(), 2u);
}

// Bytes that nobody has read by the closing are discarded with the queue.
TEST_F(ComPortTest, AReopenedPortStartsWithAnEmptyQueue) {
    StartSim();
    port.Open();
    port.Write("M1?*");
    for (int i = 0; i < 5000 && !sim->TraceHas("TX", "M1=OK*"); ++i) {
        QThread::msleep(1);
    }
    port.OnRxChar = nullptr;
    QThread::msleep(200);
    port.Close();
    int events = 0;
    port.OnRxChar = [&](TComPort&, int) { ++events; };
    port.Open();
    WaitFor([] { return false; }, 200);
    EXPECT_EQ(events, 0);
}

TEST_F(ComPortTest, PseudoTerminalRefusesTheModemLines) {
    StartSim();
    port.Open();
    const std::string refused =
        std::string(kModemLineFailedText) + ": " + sim->LinkPath() + ": " + SystemErrorText(ENOTTY);
    for (bool on : {true, false}) {
        try {
            port.SetDTR(on);
            ADD_FAILURE() << "DTR accepted";
        } catch (const EComPort& error) {
            EXPECT_EQ(error.what(), refused);
        }
        try {
            port.SetRTS(on);
            ADD_FAILURE() << "RTS accepted";
        } catch (const EComPort& error) {
            EXPECT_EQ(error.what(), refused);
        }
    }
    // The refusal costs nothing: the line still works.
    EXPECT_TRUE(port.Connected());
    HookProtocol();
    protocol.SendPoll();
    EXPECT_TRUE(WaitFor([&] { return state.MotorStates[state.PollMotor] == MotorStatus::OK; }));
}

// Ten megabytes of garbage at once: handed over in bounded events, the reply buffer stays
// bounded, and the reply behind the flood still counts.
TEST_F(ComPortTest, AFloodIsReadThroughAndTheReplyBehindItCounts) {
    constexpr std::int64_t kFlood = 10 * 1024 * 1024;
    StartSim({"--flood", QString::number(kFlood)});
    int largestEvent = 0;
    port.OnRxChar = [&](TComPort&, int count) {
        largestEvent = std::max(largestEvent, count);
        protocol.BytesArrived(count);
        EXPECT_LE(state.RxBuffer.size(), ControllerProtocol::kRxBufferCap);
    };
    port.Open();
    protocol.SendPoll();
    const int motor = state.PollMotor;
    EXPECT_TRUE(WaitFor([&] { return state.MotorStates[motor] == MotorStatus::OK; }, 60000));
    EXPECT_EQ(log.received, static_cast<std::size_t>(kFlood) + 1 + 8);
    // A poll after the flood is answered as usual.
    protocol.SendPoll();
    EXPECT_TRUE(WaitFor([&] { return state.MotorStates[state.PollMotor] == MotorStatus::OK; }));
    RecordProperty("largest_receive_event", largestEvent);
}

// The other side goes away: a write fails with an I/O error, and the port closes by itself so
// that the reconnect timer can open it again.
TEST_F(ComPortTest, ADeviceThatGoesAwayFailsTheWriteAndClosesThePort) {
    StartSim();
    std::vector<std::string> events;
    port.OnAfterClose = [&](TComPort&) { events.push_back("close"); };
    port.Open();
    ASSERT_TRUE(sim->Stop());
    try {
        port.Write("M1?*");
        ADD_FAILURE() << "a write to a terminal without its other side succeeded";
    } catch (const EComPort& error) {
        EXPECT_EQ(error.what(), std::string(kWriteFailedText) + ": " + sim->LinkPath() +
                                    ": Input/output error (errno 5)");
    }
    EXPECT_TRUE(WaitFor([&] { return !port.Connected(); }));
    EXPECT_EQ(events, std::vector<std::string>{"close"});
    // Back again under the same name.
    StartSim();
    port.Open();
    EXPECT_TRUE(port.Connected());
}

// Every rate of the table, applied at the opening and to the open port.
TEST_F(ComPortTest, RatesOfTheTableApplyToTheOpenPort) {
    StartSim();
    for (int index = 0; index <= static_cast<int>(BaudRate::br256000); ++index) {
        const BaudRate rate = static_cast<BaudRate>(index);
        port.Close();
        port.SetBaudRate(rate);
        EXPECT_NO_THROW(port.Open()) << BaudRateToStr(rate);
        EXPECT_NO_THROW(port.SetBaudRate(BaudRate::br9600)) << BaudRateToStr(rate);
        EXPECT_NO_THROW(port.SetBaudRate(rate)) << BaudRateToStr(rate);
        EXPECT_EQ(port.GetBaudRate(), rate);
    }
}

TEST_F(ComPortTest, RenamingAnOpenPortReopensItUnderTheNewName) {
    StartSim();
    Simulator other(Path("other"));
    ASSERT_TRUE(other.Start());
    std::vector<std::string> events;
    port.OnAfterOpen = [&](TComPort& sender) { events.push_back("open " + sender.Port()); };
    port.OnAfterClose = [&](TComPort& sender) { events.push_back("close " + sender.Port()); };
    port.Open();
    port.SetPort(other.PortName());
    EXPECT_TRUE(port.Connected());
    EXPECT_EQ(events,
              (std::vector<std::string>{"open " + sim->PortName(), "close " + sim->PortName(),
                                        "open " + other.PortName()}));
}

// A receive event that fails is not passed on to the event loop; it ends the receive events
// until the port is opened again, while the bytes still arrive and can be read.
TEST_F(ComPortTest, AFailedReceiveEventEndsTheEventsUntilTheNextOpening) {
    StartSim();
    int events = 0;
    port.OnRxChar = [&](TComPort&, int) {
        if (++events == 1)
            throw EComPort(kReadFailedText, sim->LinkPath(), EIO);
        port.Read(64);
    };
    port.Open();
    port.Write("M1?*");
    ASSERT_TRUE(WaitFor([&] { return events == 1; }));

    // A reply that arrives now raises no event; it is there to be read all the same.
    port.Write("M2?*");
    ASSERT_TRUE(WaitFor([&] { return sim->TraceHas("TX", "M2=OK*"); }));
    EXPECT_FALSE(WaitFor([&] { return events > 1; }, 1000));
    std::string arrived;
    EXPECT_TRUE(WaitFor([&] {
        arrived += port.Read(64);
        return arrived.find("M2=OK*") != std::string::npos;
    }));
    EXPECT_TRUE(port.Connected());

    port.Close();
    port.Open();
    port.Write("M3?*");
    EXPECT_TRUE(WaitFor([&] { return events == 2; }));
}

TEST_F(ComPortTest, TheSimulatorEndsCleanlyAndRemovesOnlyItsOwnLink) {
    StartSim();
    port.Open();
    EXPECT_TRUE(sim->Stop());
    EXPECT_FALSE(QFile::exists(QString::fromStdString(sim->LinkPath())));

    // A file that is not a link is never replaced.
    const std::string precious = Path("precious.txt");
    std::ofstream(precious) << "keep";
    Simulator refused(precious);
    EXPECT_FALSE(refused.Start());
    std::ifstream kept(precious);
    std::string text;
    kept >> text;
    EXPECT_EQ(text, "keep");
}

}  // namespace
}  // namespace tarkelo
