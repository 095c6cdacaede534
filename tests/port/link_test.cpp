// The window's link steps with tarkelo-sim on the other side: reconnecting, a simulator that goes
// away in the middle of a run, and "Zmenit".

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTimer>
#include <string>
#include <vector>

#include "fake_link_controls.h"
#include "link/link_state.h"
#include "link/protocol.h"
#include "link/traffic_log.h"
#include "port/port_link.h"
#include "settings/settings.h"
#include "simulator.h"
#include "temp_dir.h"
#include "wait_for.h"

namespace tarkelo {
namespace {

using test::FakeLinkControls;
using testing::Simulator;
using testing::TempDir;
using testing::WaitFor;

class LinkTest : public ::testing::Test {
  protected:
    LinkTest() {
        controls.onEdit1Change = [this] { link.PortNameEdited(); };
        link.OnRxChar = [this](int count) { protocol.BytesArrived(count); };
        timer1.setInterval(1000);
        QObject::connect(&timer1, &QTimer::timeout, [this] { link.Reconnect(); });
        // The sequencer's part of the tick: with the port open, the pending command or a poll.
        tick.setInterval(20);
        QObject::connect(&tick, &QTimer::timeout, [this] {
            if (!port.Connected()) {
                return;
            }
            try {
                if (state.PendingCommand.empty()) {
                    protocol.SendPoll();
                } else {
                    protocol.SendCommand();
                }
            } catch (const Error&) {
                ++writeFailures;
            }
        });
    }

    std::string Path(const char* name) const { return dir.File(name); }
    std::string SettingsFile() const { return Path("Setup.ini"); }
    bool Lime() const { return controls.Lamp() == LampColor::Lime && port.Connected(); }
    bool Red() const { return controls.Lamp() == LampColor::Red && !port.Connected(); }

    // Set-up as at the window's creation and show, with the stored port name.
    void SetUpWithStoredPort(const std::string& name) {
        port.SetPort(name);
        SavePortSettings(port.Settings(), SettingsFile());
        link.SetUpPort();
        link.ShowPortNumber();
        timer1.start();
        tick.start();
    }

    TempDir dir;
    TComPort port;
    FakeLinkControls controls;
    PortLink link{port, controls, PortSettingsFile([this] { return SettingsFile(); })};
    LinkState state;
    NoTrafficLog log;
    ControllerProtocol protocol{state, port, log};
    QTimer timer1;
    QTimer tick;
    int writeFailures = 0;
};

TEST_F(LinkTest, ReconnectsOnceTheSimulatorAppears) {
    Simulator sim(Path("sim"));
    SetUpWithStoredPort(sim.PortName());
    EXPECT_EQ(controls.edit1, sim.LinkPath());
    EXPECT_FALSE(controls.button1Visible);
    QElapsedTimer clock;
    clock.start();
    WaitFor([] { return false; }, 1500);
    EXPECT_TRUE(Red());
    EXPECT_EQ(controls.boxes, 0);

    ASSERT_TRUE(sim.Start());
    clock.restart();
    EXPECT_TRUE(WaitFor([&] { return Lime(); }));
    RecordProperty("reconnect_ms", static_cast<int>(clock.elapsed()));
    EXPECT_TRUE(WaitFor([&] { return state.MotorStates.AllOK(); }));
    EXPECT_EQ(controls.boxes, 0);
}

// The simulator goes away in the middle of a run: the port closes by itself (lamp red), and once
// a simulator is back at the link the reconnect timer opens it again (lime) and the command that
// was waiting goes out.
TEST_F(LinkTest, SurvivesTheSimulatorGoingAwayMidRun) {
    auto first = std::make_unique<Simulator>(Path("sim"));
    ASSERT_TRUE(first->Start());
    SetUpWithStoredPort(first->PortName());
    ASSERT_TRUE(WaitFor([&] { return Lime() && state.MotorStates.AllOK(); }));

    ASSERT_TRUE(first->Stop());
    first.reset();
    ASSERT_TRUE(WaitFor([&] { return Red(); }));
    state.PendingCommand = "M1=100*";
    WaitFor([] { return false; }, 1200);  // the reconnect timer finds nothing
    EXPECT_TRUE(Red());
    EXPECT_EQ(state.PendingCommand, "M1=100*");

    Simulator second(Path("sim"), {}, Path("trace.txt"));
    ASSERT_TRUE(second.Start());
    ASSERT_TRUE(WaitFor([&] { return Lime(); }));
    EXPECT_TRUE(WaitFor([&] { return second.TraceHas("RX", "M1=100*"); }));
    EXPECT_TRUE(state.PendingCommand.empty());
    EXPECT_TRUE(WaitFor([&] { return state.MotorStates.AllOK(); }));
    EXPECT_EQ(controls.lamps,
              (std::vector<LampColor>{LampColor::Lime, LampColor::Red, LampColor::Lime}));
    EXPECT_EQ(controls.boxes, 0);
    RecordProperty("write_failures", writeFailures);
}

TEST_F(LinkTest, ZmenitMovesToAGoodNameAndStoresIt) {
    Simulator first(Path("first"));
    Simulator second(Path("second"));
    ASSERT_TRUE(first.Start());
    ASSERT_TRUE(second.Start());
    SetUpWithStoredPort(first.PortName());
    ASSERT_TRUE(WaitFor([&] { return Lime(); }));

    controls.SetEdit1Text(second.LinkPath());
    EXPECT_TRUE(controls.button1Visible);
    link.ApplyPortName();
    EXPECT_TRUE(port.Connected());
    EXPECT_EQ(port.Port(), second.PortName());
    EXPECT_EQ(controls.lamps,
              (std::vector<LampColor>{LampColor::Lime, LampColor::Red, LampColor::Lime}));
    EXPECT_EQ(controls.boxes, 0);
    EXPECT_FALSE(controls.button1Visible);
    EXPECT_EQ(LoadPortSettings(SettingsFile()).name, second.PortName());

    // The same name again: closed and opened again.
    link.ApplyPortName();
    EXPECT_EQ(controls.lamps.size(), 5u);
    EXPECT_TRUE(Lime());
}

// "Zmenit" to a name that does not open: red, the box, the name stored; while the box is shown
// the reconnect timer keeps trying that name, silently; once a device appears under it, it opens.
TEST_F(LinkTest, ZmenitToABadNameKeepsTryingTheNewName) {
    Simulator first(Path("first"));
    ASSERT_TRUE(first.Start());
    SetUpWithStoredPort(first.PortName());
    ASSERT_TRUE(WaitFor([&] { return Lime(); }));

    int boxesWhileShown = 0;
    controls.whileBoxShown = [&] {
        WaitFor([] { return false; }, 1200);  // the operator reads the box
        boxesWhileShown = controls.boxes;
        EXPECT_TRUE(Red());
    };
    const std::string later = Path("later");
    controls.SetEdit1Text(later);
    link.ApplyPortName();
    EXPECT_EQ(controls.boxes, 1);
    EXPECT_EQ(boxesWhileShown, 1);
    EXPECT_FALSE(controls.button1Visible);
    EXPECT_EQ(LoadPortSettings(SettingsFile()).name, "COM" + later);

    Simulator second(later);
    ASSERT_TRUE(second.Start());
    EXPECT_TRUE(WaitFor([&] { return Lime(); }));
    EXPECT_EQ(controls.boxes, 1);
}

// A pseudo-terminal refuses DTR and RTS; the opening counts all the same and the lamp is lime.
TEST_F(LinkTest, RefusedModemLinesLeaveTheLampLime) {
    Simulator sim(Path("sim"));
    ASSERT_TRUE(sim.Start());
    SetUpWithStoredPort(sim.PortName());
    link.Reconnect();
    EXPECT_TRUE(Lime());
    link.ClosePort();
    EXPECT_TRUE(Red());
    link.ClosePort();
    EXPECT_EQ(controls.lamps, (std::vector<LampColor>{LampColor::Lime, LampColor::Red}));
}

}  // namespace
}  // namespace tarkelo
