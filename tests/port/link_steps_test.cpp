// The window's link steps on ports that cannot open, against a real settings file.

#include <gtest/gtest.h>

#include <QFile>
#include <fstream>
#include <sstream>
#include <string>

#include "fake_link_controls.h"
#include "port/port_link.h"
#include "settings/settings.h"
#include "temp_dir.h"

namespace tarkelo {
namespace {

using test::FakeLinkControls;
using testing::TempDir;

class LinkStepsTest : public ::testing::Test {
  protected:
    LinkStepsTest() {
        controls.onEdit1Change = [this] { link.PortNameEdited(); };
    }

    std::string SettingsFile() const { return dir.File("Setup.ini"); }
    void WriteSettings(const std::string& text) {
        std::ofstream(SettingsFile(), std::ios::binary) << text;
    }
    std::string ReadSettings() const {
        std::ifstream file(SettingsFile(), std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }
    // The raw text after "<key>=" in the settings file.
    std::string StoredValue(const std::string& key) const {
        std::istringstream lines(ReadSettings());
        std::string line;
        while (std::getline(lines, line)) {
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            if (line.rfind(key + "=", 0) == 0) {
                return line.substr(key.size() + 1);
            }
        }
        return "<missing>";
    }
    // A name under which nothing opens.
    std::string MissingDevice() const { return dir.File("no-such-device"); }

    TempDir dir;
    TComPort port;
    FakeLinkControls controls;
    PortLink link{port, controls, PortSettingsFile([this] { return SettingsFile(); })};
};

TEST_F(LinkStepsTest, SetUpTakesTheStoredPortAndOpensNothing) {
    struct Case {
        const char* file;  // nullptr: no settings file
        std::string port;
        BaudRate rate;
    };
    const Case cases[] = {
        {nullptr, "", BaudRate::br4800},  // no port until the operator names one
        {"[Serial]\r\nCom=COM7\r\nBaudRate=115200\r\n", "COM7", BaudRate::br115200},
        {"[Serial]\r\nCom=COM/tmp/sim\r\nBaudRate=custom\r\n", "COM/tmp/sim", BaudRate::brCustom},
    };
    for (const Case& c : cases) {
        QFile::remove(QString::fromStdString(SettingsFile()));
        if (c.file != nullptr) {
            WriteSettings(c.file);
        }
        port.SetPort("PORT9");
        port.SetBaudRate(BaudRate::br110);
        link.SetUpPort();
        EXPECT_EQ(port.Port(), c.port);
        EXPECT_EQ(port.GetBaudRate(), c.rate);
        EXPECT_FALSE(port.Connected());
        EXPECT_TRUE(port.OnAfterOpen && port.OnAfterClose && port.OnRxChar);
    }
    EXPECT_TRUE(controls.lamps.empty());
}

TEST_F(LinkStepsTest, PortNumberShowsTheNameFromItsFourthCharacter) {
    struct Case {
        std::string name;
        std::string edit1;
    };
    const Case cases[] = {
        {"COM1", "1"}, {"COM10", "10"}, {"COM", ""},
        {"CO", ""},    {"PORT7", "T7"}, {"COM/tmp/sim", "/tmp/sim"},
    };
    for (const Case& c : cases) {
        port.SetPort(c.name);
        controls.button1Visible = false;
        link.ShowPortNumber();
        EXPECT_EQ(controls.edit1, c.edit1) << c.name;
        // Setting a different text showed "Zmenit"; the display hides it again.
        EXPECT_FALSE(controls.button1Visible) << c.name;
    }
}

TEST_F(LinkStepsTest, EditingTheNumberShowsZmenit) {
    controls.button1Visible = false;
    controls.SetEdit1Text("3");
    EXPECT_TRUE(controls.button1Visible);
}

// "Zmenit" to a name that does not open: the box once, the name stored anyway, "Zmenit" hidden;
// no closing event on a port that was closed. The reconnect timer then keeps trying silently.
TEST_F(LinkStepsTest, ZmenitToABadNameShowsTheBoxAndStoresTheName) {
    const std::string names[] = {"", " ", "1 ", "99999", MissingDevice(), dir.Path().string()};
    for (const std::string& typed : names) {
        controls.boxes = 0;
        controls.edit1 = typed;
        controls.button1Visible = true;
        link.ApplyPortName();
        EXPECT_EQ(controls.boxes, 1) << '"' << typed << '"';
        EXPECT_FALSE(port.Connected());
        EXPECT_FALSE(controls.button1Visible);
        EXPECT_EQ(port.Port(), "COM" + typed);

        // Stored as it stands (the settings file reads its values back without outer blanks).
        EXPECT_EQ(StoredValue("Com"), "COM" + typed);
        EXPECT_EQ(StoredValue("BaudRate"), "4800");

        link.Reconnect();
        EXPECT_EQ(controls.boxes, 1);
        EXPECT_FALSE(port.Connected());
    }
    EXPECT_TRUE(controls.lamps.empty());
}

TEST_F(LinkStepsTest, ZmenitStoresTheRateTextOfTheTable) {
    WriteSettings("[Serial]\r\nCom=COM1\r\nBaudRate=4801\r\n");
    link.SetUpPort();
    controls.edit1 = MissingDevice();
    link.ApplyPortName();
    EXPECT_EQ(StoredValue("BaudRate"), "9600");
}

// A settings file that cannot be written: the failure reaches the caller after the opening was
// tried, and "Zmenit" stays shown.
TEST_F(LinkStepsTest, ZmenitReportsASettingsFileThatCannotBeWritten) {
    PortLink blocked(port, controls, PortSettingsFile([this] { return dir.Path().string(); }));
    controls.edit1 = "1 ";
    controls.button1Visible = true;
    EXPECT_THROW(blocked.ApplyPortName(), Error);
    EXPECT_EQ(controls.boxes, 1);
    EXPECT_TRUE(controls.button1Visible);
}

TEST_F(LinkStepsTest, AfterEventsSetTheLamp) {
    link.ComPortAfterClose();
    EXPECT_EQ(controls.lamps, std::vector<LampColor>{LampColor::Red});
    // On a closed port the modem lines refuse; the lamp turns lime all the same.
    link.ComPortAfterOpen();
    EXPECT_EQ(controls.Lamp(), LampColor::Lime);
}

}  // namespace
}  // namespace tarkelo
