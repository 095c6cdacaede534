// Which device the port may open: never the kernel's console, by the reconnect only the device that
// was lost, none without a port setting; and a lock file that no program on the port holds is
// named. Real pseudo-terminals, a real settings file, a console list of the test's own.

#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "acting_user.h"
#include "fake_link_controls.h"
#include "port/device_identity.h"
#include "port/port_link.h"
#include "port/serial_lock.h"
#include "port/system_console.h"
#include "raw_pty.h"
#include "settings/settings.h"
#include "temp_dir.h"
#include "wait_for.h"

namespace tarkelo {
namespace {

using test::FakeLinkControls;
using testing::RawPty;
using testing::TempDir;
using testing::WaitFor;

dev_t DeviceNumber(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_rdev;
}

// Bytes the program wrote to the terminal whose master end is `master` (non-blocking).
std::string Heard(int master) {
    std::string bytes;
    char buffer[256];
    ssize_t got = 0;
    while ((got = ::read(master, buffer, sizeof buffer)) > 0) {
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    return bytes;
}

class DeviceChecks : public ::testing::Test {
  protected:
    std::string Settings() const { return dir.File("Setup.ini"); }
    std::string Consoles() const { return dir.File("consoles"); }
    std::string Link() const { return dir.File("link"); }
    // The port set up from a settings file naming `portName` (none when empty), through `link_`.
    void SetUp(const std::string& portName, const std::string& consoles = {}) {
        std::ofstream(Consoles()) << consoles;
        std::ofstream(Settings(), std::ios::binary)
            << (portName.empty() ? std::string("[Program]\r\nTick=30\r\n")
                                 : "[Serial]\r\nCom=COM" + portName + "\r\n");
        link = std::make_unique<PortLink>(
            port, controls, PortSettingsFile([this] { return Settings(); }), Consoles());
        link->SetUpPort();
    }
    void PointLinkAt(const std::string& device) {
        std::filesystem::remove(Link());
        std::filesystem::create_symlink(device, Link());
    }
    // A new terminal under the same /dev/pts number as `path`, once the one there is closed;
    // null when other programs keep taking the number.
    static std::unique_ptr<RawPty> TerminalNamed(const std::string& path) {
        std::vector<std::unique_ptr<RawPty>> others;
        for (int attempt = 0; attempt < 50; ++attempt) {
            auto candidate = std::make_unique<RawPty>();
            if (candidate->Ok() && candidate->DevicePath() == path) {
                return candidate;
            }
            others.push_back(std::move(candidate));
        }
        return nullptr;
    }

    TempDir dir;
    TComPort port;
    FakeLinkControls controls;
    std::unique_ptr<PortLink> link;
};

// A simulator killed with its link left pointing at /dev/pts/N, then another program's terminal
// taking /dev/pts/N: the reconnect opens nothing and says why; "Zmenit" takes it.
TEST_F(DeviceChecks, AnotherTerminalUnderTheLostNameIsNotOpenedUntilZmenit) {
    auto first = std::make_unique<RawPty>();
    ASSERT_TRUE(first->Ok());
    const std::string number = first->DevicePath();
    PointLinkAt(number);
    SetUp(Link());
    link->Reconnect();
    ASSERT_TRUE(port.Connected());

    first.reset();  // the device goes away; the port closes by itself
    ASSERT_TRUE(WaitFor([&] { return !port.Connected(); }));
    std::unique_ptr<RawPty> stranger = TerminalNamed(number);
    if (!stranger) {
        GTEST_SKIP() << "other programs kept taking " << number;
    }
    for (int second = 0; second < 3; ++second) {
        link->Reconnect();
        EXPECT_FALSE(port.Connected());
    }
    EXPECT_EQ(link->Notice(),
              "Na COM" + Link() + " je jine zarizeni, port neotevren (prijme ho Zmenit)");
    EXPECT_EQ(Heard(stranger->Master()), "");

    controls.edit1 = Link();
    link->ApplyPortName();
    EXPECT_TRUE(port.Connected());
    EXPECT_EQ(controls.boxes, 0);
    EXPECT_EQ(link->Notice(), "");
    port.Write("M1?*");
    EXPECT_TRUE(WaitFor([&] { return Heard(stranger->Master()) == "M1?*"; }));

    // Taken as the device to come back to: closed and reopened, it is the same one.
    link->ClosePort();
    link->Reconnect();
    EXPECT_TRUE(port.Connected());
}

// The same device after a closing, and a publisher that makes its link anew (a simulator brought
// back on the same link), are opened again; another terminal behind the old link is not.
TEST_F(DeviceChecks, TheReconnectTellsTheLostDeviceFromOthers) {
    RawPty first;
    RawPty second;
    ASSERT_TRUE(first.Ok() && second.Ok());
    PointLinkAt(first.DevicePath());
    SetUp(Link());
    link->Reconnect();
    ASSERT_TRUE(port.Connected());

    link->ClosePort();
    link->Reconnect();
    EXPECT_TRUE(port.Connected()) << "the same terminal";

    link->ClosePort();
    PointLinkAt(second.DevicePath());
    link->Reconnect();
    EXPECT_TRUE(port.Connected()) << "a link made anew names the device now under the name";

    // Without a link, the terminal's path itself: another terminal can only come under another
    // number, so the lost one is compared as it stands.
    link->ClosePort();
    controls.edit1 = first.DevicePath();
    link->ApplyPortName();
    ASSERT_TRUE(port.Connected());
    link->ClosePort();
    link->Reconnect();
    EXPECT_TRUE(port.Connected());
}

TEST_F(DeviceChecks, TheSystemConsoleIsNeverOpened) {
    RawPty terminal;
    ASSERT_TRUE(terminal.Ok());
    const dev_t device = DeviceNumber(terminal.DevicePath());
    SetUp(terminal.DevicePath(), "tty0                 -WU (EC p  )    4:1\n" +
                                     terminal.DevicePath().substr(5) + "  -W- (EC  p a)    " +
                                     std::to_string(major(device)) + ":" +
                                     std::to_string(minor(device)) + "\n");
    const std::string refusal = terminal.DevicePath() + " je systemova konzole, port neotevren";

    link->Reconnect();
    EXPECT_FALSE(port.Connected());
    EXPECT_EQ(link->Notice(), refusal);

    controls.edit1 = terminal.DevicePath();
    link->ApplyPortName();
    EXPECT_FALSE(port.Connected());
    ASSERT_EQ(controls.details.size(), 1u);
    EXPECT_EQ(controls.details[0], refusal);
    // Refused before it was opened: opening a terminal sets its line up, so not even that.
    EXPECT_EQ(Heard(terminal.Master()), "");
}

TEST(SystemConsole, TheListNamesDevicesByNumber) {
    TempDir dir;
    const std::string list = dir.File("consoles");
    std::ofstream(list) << "tty0                 -WU (EC p  )    4:0\n"
                           "ttyS0                -W- (EC  p a)    4:64\n"
                           "garbage line\n"
                           "ttyUSB0  -W- (E)  188:x\n";
    struct Case {
        const char* name;
        dev_t device;
        bool console;
    };
    const Case cases[] = {
        {"ttyS0 as listed", makedev(4, 64), true},
        {"ttyS1 is not", makedev(4, 65), false},
        {"tty0 stands for the virtual terminals", makedev(4, 3), true},
        {"a bad number names nothing", makedev(188, 0), false},
        {"a pseudo-terminal", makedev(136, 0), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsSystemConsole(c.device, list), c.console) << c.name;
    }
    EXPECT_FALSE(IsSystemConsole(makedev(4, 64), dir.File("unreadable")));
}

// A USB adapter is known by what its USB device says, wherever sysfs puts its tty: a tree laid out
// as the kernel lays one out (the tty's "device" link leads into the adapter's interface, whose
// parent holds idVendor, idProduct and serial).
TEST(DeviceIdentity, UsbAdaptersAreToldApartBySerialNumber) {
    TempDir sys;
    namespace fs = std::filesystem;
    const fs::path adapter = sys.Path() / "devices/pci0000:00/usb1/1-2";
    fs::create_directories(adapter / "1-2:1.0/ttyUSB0");
    std::ofstream(adapter / "idVendor") << "0403\n";
    std::ofstream(adapter / "idProduct") << "6001\n";
    std::ofstream(adapter / "serial") << "A50285BI\n";
    fs::create_directories(sys.Path() / "dev/char/188:0");
    fs::create_symlink(adapter / "1-2:1.0/ttyUSB0", sys.Path() / "dev/char/188:0/device");
    EXPECT_EQ(UsbIdentity(makedev(188, 0), sys.Path().string()), "0403:6001:A50285BI");
    EXPECT_EQ(UsbIdentity(makedev(188, 1), sys.Path().string()), "") << "no such device";

    struct Case {
        const char* name;
        DeviceIdentity lost;
        DeviceIdentity found;
        bool same;
    };
    const auto usb = [](dev_t device, const char* id) {
        DeviceIdentity identity;
        identity.device = device;
        identity.usb = id;
        return identity;
    };
    const auto plain = [](dev_t device) {
        DeviceIdentity identity;
        identity.device = device;
        return identity;
    };
    const Case cases[] = {
        {"the adapter back as ttyUSB1", usb(makedev(188, 0), "0403:6001:A"),
         usb(makedev(188, 1), "0403:6001:A"), true},
        {"another adapter as ttyUSB0", usb(makedev(188, 0), "0403:6001:A"),
         usb(makedev(188, 0), "0403:6001:B"), false},
        {"a plain port in its place", usb(makedev(188, 0), "0403:6001:A"), plain(makedev(188, 0)),
         false},
        {"the same plain port", plain(makedev(4, 65)), plain(makedev(4, 65)), true},
        {"another plain port", plain(makedev(4, 65)), plain(makedev(4, 66)), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SameDevice(c.lost, c.found), c.same) << c.name;
    }
}

// A first start without a port setting opens nothing, not even /dev/ttyS0, and asks for a port.
TEST_F(DeviceChecks, WithoutAPortSettingNothingIsOpenedAndAPortIsAskedFor) {
    SetUp("");
    EXPECT_EQ(port.Port(), "");
    link->Reconnect();
    EXPECT_FALSE(port.Connected());
    EXPECT_EQ(link->Notice(), "Zadejte port a stisknete Zmenit");
    link->ShowPortNumber();
    EXPECT_EQ(controls.edit1, "");
}

// A lock file naming a process that is no program on this port (here a running "sleep" under the
// lock's own name, which the serial library takes as a live holder) is named with its owner.
TEST_F(DeviceChecks, AForeignLockFileIsReportedByNameAndOwner) {
    RawPty terminal;
    ASSERT_TRUE(terminal.Ok());
    std::string folder;
    for (const std::string& candidate : SerialLockFolders()) {
        if (::access(candidate.c_str(), R_OK | W_OK) == 0) {
            folder = candidate;
            break;
        }
    }
    if (folder.empty()) {
        GTEST_SKIP() << "no lock folder may be written";
    }
    const pid_t sleeper = ::fork();
    ASSERT_GE(sleeper, 0);
    if (sleeper == 0) {
        ::closefrom(3);  // not even the terminal's descriptors go with it
        ::execlp("sleep", "sleep", "30", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ASSERT_TRUE(WaitFor([&] {
        std::ifstream comm("/proc/" + std::to_string(sleeper) + "/comm");
        std::string name;
        return std::getline(comm, name) && name == "sleep";
    }));
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    const std::string lock = folder + "/" + SerialLockName(terminal.DevicePath());
    std::ofstream(lock) << sleeper << "\nsleep\n" << host << "\n";

    SetUp(terminal.DevicePath());
    controls.edit1 = terminal.DevicePath();
    link->ApplyPortName();
    link->Reconnect();
    const bool opened = port.Connected();
    ::kill(sleeper, SIGKILL);
    ::waitpid(sleeper, nullptr, 0);
    std::filesystem::remove(lock);

    EXPECT_FALSE(opened);
    const std::string user = ::getpwuid(::getuid())->pw_name;
    const std::string report = "Port drzi zamek " + lock + " (uzivatel " + user + ", PID " +
                               std::to_string(sleeper) + "), jehoz proces port nema otevreny";
    ASSERT_EQ(controls.details.size(), 1u);
    EXPECT_EQ(controls.details[0], report);
    EXPECT_EQ(link->Notice(), report);
}

// The serial library refuses a lock file it may not remove (another user's, its process gone) with
// a permission error, errno saying so too: the port is named as locked, not as one this user
// lacks the permission for, since the device itself may be opened.
TEST_F(DeviceChecks, AnotherUsersStaleLockIsNotTakenForAMissingPermission) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to leave a lock file an ordinary user may not remove";
    RawPty terminal;
    ASSERT_TRUE(terminal.Ok());
    ASSERT_EQ(::chmod(terminal.DevicePath().c_str(), 0666), 0);
    std::string folder;
    for (const std::string& candidate : SerialLockFolders()) {
        if (::access(candidate.c_str(), R_OK | W_OK) == 0) {
            folder = candidate;
            break;
        }
    }
    if (folder.empty())
        GTEST_SKIP() << "no lock folder may be written";
    const pid_t gone = ::fork();
    ASSERT_GE(gone, 0);
    if (gone == 0)
        ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    const std::string lock = folder + "/" + SerialLockName(terminal.DevicePath());
    std::ofstream(lock) << gone << "\nsleep\n" << host << "\n";

    port.SetPort(terminal.DevicePath());
    std::string refusal;
    {
        testing::ActingUser nobody(testing::RunAs::Nobody);
        try {
            port.Open();
        } catch (const EPortRefused& refused) {
            refusal = refused.Reason();
        } catch (const EComPort& failure) {
            refusal = failure.what();
        }
    }
    const bool opened = port.Connected();
    std::filesystem::remove(lock);

    EXPECT_FALSE(opened);
    const std::string named =
        "Port drzi zamek " + lock + " (uzivatel root, PID " + std::to_string(gone) + ")";
    EXPECT_EQ(refusal.substr(0, named.size()), named) << refusal;
}

}  // namespace
}  // namespace tarkelo
