#include "port/port_name.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>
#include <string_view>

#include "port/com_port.h"

namespace tarkelo {
namespace {

struct NameCase {
    std::string name;
    std::string device;
};

TEST(DevicePathForPortName, MapsNamesToDevices) {
    const NameCase cases[] = {
        {"COM1", "/dev/ttyS0"},
        {"COM2", "/dev/ttyS1"},
        {"COM10", "/dev/ttyS9"},
        {"COM99999", "/dev/ttyS99998"},
        {"com3", "/dev/ttyS2"},  // the prefix without regard to case, as operators typed it
        {"COM/tmp/sim", "/tmp/sim"},
        {"COMttyUSB0", "/dev/ttyUSB0"},
        {"COMttyACM0", "/dev/ttyACM0"},
        {"COMserial/by-id/usb-FTDI_1-if00", "/dev/serial/by-id/usb-FTDI_1-if00"},
        // Not a number: a blank, a leading zero, a sign, too many digits.
        {"COM1 ", "/dev/1 "},
        {"COM 1", "/dev/ 1"},
        {"COM0", "/dev/0"},
        {"COM01", "/dev/01"},
        {"COM-1", "/dev/-1"},
        {"COM1234567890", "/dev/1234567890"},
        // Without "COM": a path as it stands, anything else under /dev.
        {"/dev/ttyUSB0", "/dev/ttyUSB0"},
        {"ttyUSB0", "/dev/ttyUSB0"},
        {"PORT7", "/dev/PORT7"},
        {"CO", "/dev/CO"},
        // Nothing to open.
        {"COM", ""},
        {"com", ""},
        {"", ""},
    };
    for (const NameCase& c : cases) {
        EXPECT_EQ(DevicePathForPortName(c.name), c.device) << "name \"" << c.name << "\"";
    }
}

// A port that is not open: the defaults of a new port, every operation refused with the error
// number of a closed device, and no event.
TEST(TComPort, ClosedPortRefusesOperationsAndRaisesNothing) {
    TComPort port;
    EXPECT_FALSE(port.Connected());
    EXPECT_EQ(port.Port(), "");  // no port until the settings name one
    EXPECT_EQ(port.GetBaudRate(), BaudRate::br4800);
    int events = 0;
    port.OnAfterClose = [&](TComPort&) { ++events; };
    port.OnRxChar = [&](TComPort&, int) { ++events; };

    struct Refusal {
        const char* what;
        std::function<void()> call;
        std::string_view text;
    };
    const Refusal refusals[] = {
        {"write", [&] { port.Write("M1?*"); }, kWriteFailedText},
        {"read", [&] { port.Read(4); }, kReadFailedText},
        {"DTR", [&] { port.SetDTR(true); }, kModemLineFailedText},
        {"RTS", [&] { port.SetRTS(false); }, kModemLineFailedText},
    };
    for (const Refusal& refusal : refusals) {
        try {
            refusal.call();
            ADD_FAILURE() << refusal.what << " on a closed port did not fail";
        } catch (const EComPort& error) {
            EXPECT_EQ(error.OsError(), EBADF) << refusal.what;
            EXPECT_TRUE(
                std::string_view(error.what()).starts_with(std::string(refusal.text) + ": "))
                << error.what();
        }
    }
    port.Close();
    EXPECT_EQ(events, 0);
    EXPECT_FALSE(port.Connected());
}

}  // namespace
}  // namespace tarkelo
