// The texts of the port's failures: the failing step, the device and the system's words in the
// error box; the port and the reason in the operator's words in "Zmenit"'s box and the status line.
#include "port/port_failure.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "port/com_port.h"

namespace tarkelo {
namespace {

TEST(EComPort, MessageNamesTheStepTheDeviceAndTheReasonInTheSystemsWords) {
    struct Case {
        const char* what;
        std::string_view text;
        std::string device;
        int error;
        std::string message;
    };
    const Case cases[] = {
        {"a write to a device that went away", kWriteFailedText, "/dev/ttyUSB0", EIO,
         "WriteFile function failed: /dev/ttyUSB0: Input/output error (errno 5)"},
        {"an opening of a busy device", kOpenFailedText, "/tmp/sim", EBUSY,
         "Unable to open com port: /tmp/sim: Device or resource busy (errno 16)"},
        {"no port named", kOpenFailedText, "", ENOENT,
         "Unable to open com port: No such file or directory (errno 2)"},
    };
    for (const Case& c : cases) {
        const EComPort error(c.text, c.device, c.error);
        EXPECT_EQ(error.what(), c.message) << c.what;
        EXPECT_EQ(error.Device(), c.device) << c.what;
        EXPECT_EQ(error.OsError(), c.error) << c.what;
        EXPECT_TRUE(IsComPortMessage(error.what())) << c.what;
        // The window's error box catches the program's own error class.
        const Error& asError = error;
        EXPECT_STREQ(asError.what(), error.what()) << c.what;
    }
    // Messages of other origins are no port failures, though they may start alike.
    for (const char* other : {"Port zavren", "WriteFile function failed", "WriteFile functions: x",
                              "Unable to write to /x/Setup.ini", ""})
        EXPECT_FALSE(IsComPortMessage(other)) << other;
}

TEST(OpenFailure, TheLineNamesThePortAndTheReasonInTheOperatorsWords) {
    struct Case {
        int error;
        long holder;
        std::string line;
    };
    const Case cases[] = {
        {ENOENT, 0, "Port /dev/ttyUSB0: zarizeni neexistuje"},
        {ENXIO, 0, "Port /dev/ttyUSB0: zarizeni neexistuje"},
        {EBUSY, 4242, "Port /dev/ttyUSB0: obsazen jinym programem (PID 4242)"},
        {EBUSY, 0, "Port /dev/ttyUSB0: obsazen jinym programem"},
        {EACCES, 0, "Port /dev/ttyUSB0: chybi opravneni"},
        {EPERM, 0, "Port /dev/ttyUSB0: chybi opravneni"},
        {ENOTTY, 0, "Port /dev/ttyUSB0: neni seriovy port"},
        {EIO, 0, "Port /dev/ttyUSB0: Input/output error (errno 5)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OpenFailureLine("/dev/ttyUSB0", c.error, c.holder), c.line) << c.error;
    EXPECT_EQ(OpenFailureLine("", ENOENT, 0), "Port neni zadan");
}

}  // namespace
}  // namespace tarkelo
