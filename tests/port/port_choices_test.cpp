// Finding the machine's port: the ports offered in the "Port:" field, and the line that tells an
// operator outside the device's group how to join it.
#include "port/port_choices.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fake_link_controls.h"
#include "port/port_link.h"
#include "temp_dir.h"

namespace tarkelo {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// A pseudo-terminal stands in for a USB adapter: a real character device with a path.
struct Pty {
    Pty() {
        char name[256] = {};
        if (openpty(&master, &slave, name, nullptr, nullptr) == 0)
            path = name;
    }
    ~Pty() {
        if (master >= 0)
            close(master);
        if (slave >= 0)
            close(slave);
    }
    int master = -1;
    int slave = -1;
    std::string path;
};

std::vector<std::string> Names(const std::vector<PortChoice>& choices) {
    std::vector<std::string> names;
    for (const PortChoice& choice : choices) names.push_back(choice.name);
    return names;
}

TEST(PortChoices, StableNamesFirstThenAdaptersModemsAndBuiltInPortsInNaturalOrder) {
    Pty adapter;
    ASSERT_FALSE(adapter.path.empty());
    TempDir byId;  // stands in for /dev/serial/by-id
    const std::string stable = "usb-FTDI_FT232R_USB_UART_A10K3XYZ-if00-port0";
    fs::create_symlink(adapter.path, byId.Path() / stable);
    fs::create_symlink("/nonexistent/ttyUSB9", byId.Path() / "usb-gone-if00");  // unplugged

    const std::vector<PortFacts> facts = {
        {"/dev/ttyS0", ""},
        {"/dev/ttyUSB10", "Prolific, PL2303"},
        {"/dev/ttyACM0", "Arduino, Uno, s/n 7543"},
        {"/dev/ttyUSB2", "Silicon Labs, CP2102"},
        {fs::canonical(adapter.path).string(), "FTDI, FT232R USB UART, s/n A10K3XYZ"},
    };
    const std::vector<PortChoice> choices = ListPortChoices(facts, byId.Path().string());
    const std::string ptyName = adapter.path.substr(std::string("/dev/").size());
    EXPECT_EQ(Names(choices), (std::vector<std::string>{"serial/by-id/" + stable, "ttyUSB2",
                                                        "ttyUSB10", "ttyACM0", "ttyS0", ptyName}));
    // The stable name opens the adapter and carries its description.
    EXPECT_EQ(choices[0].device, fs::canonical(adapter.path).string());
    EXPECT_EQ(choices[0].description, "FTDI, FT232R USB UART, s/n A10K3XYZ");
    EXPECT_EQ(choices[1].device, "/dev/ttyUSB2");
    EXPECT_EQ(choices[1].description, "Silicon Labs, CP2102");

    EXPECT_TRUE(ListPortChoices({}, byId.File("missing")).empty());
}

// A device the operator may not open: "Zmenit" shows the usual box naming the port and the reason,
// with one more line naming the device's group and the command that adds the operator to it; the
// status line names the port, the reason and the group.
// Joining a group helps only where the group may open the device; root's group without those
// rights is no advice, the device is root's alone.
TEST(PortChoices, ThePermissionHintNamesOnlyAGroupWorthJoining) {
    struct Case {
        const char* name;
        DeviceAccess access;
        std::string hint;
    };
    const std::string device = "/dev/ttyUSB0";
    const std::string join = device +
                             " smi pouzivat jen skupina dialout: sudo usermod -aG dialout "
                             "operator a pak se znovu prihlaste.";
    const std::string rootOnly =
        device + ": zarizeni patri jen uzivateli root, skupina root ho otevrit nesmi.";
    const Case cases[] = {
        {"a group that reads and writes it", {"dialout", 20, true}, join},
        {"root's group without read and write", {"root", 0, false}, rootOnly},
        {"root's group that reads and writes it",
         {"root", 0, true},
         device + " smi pouzivat jen skupina root: sudo usermod -aG root operator a pak se znovu "
                  "prihlaste."},
        {"an owner group that cannot be read", {"", 0, false}, ""},
        // Joining a group that may only read it, or not even that, opens nothing either.
        {"another group that only reads it",
         {"dialout", 20, false},
         device + ": zarizeni patri jen uzivateli root, skupina dialout ho otevrit nesmi."},
        {"a device of another user's",
         {"plugdev", 46, false, "uucp"},
         device + ": zarizeni patri jen uzivateli uucp, skupina plugdev ho otevrit nesmi."},
        {"a device of another user's that its group may open",
         {"plugdev", 46, true, "uucp"},
         device + " smi pouzivat jen skupina plugdev: sudo usermod -aG plugdev operator a pak se "
                  "znovu prihlaste."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PermissionHintFor(device, c.access, "operator"), c.hint);
    }
}

// The mode bits are read from the device itself: a terminal of root's alone.
TEST(PortChoices, ADeviceOfRootsAloneIsSaidToBeSo) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to give the device to root's group";
    Pty device;
    ASSERT_FALSE(device.path.empty());
    ASSERT_EQ(chown(device.path.c_str(), 0, 0), 0);
    for (const mode_t mode : {mode_t(0600), mode_t(0620), mode_t(0640)}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(chmod(device.path.c_str(), mode), 0);
        EXPECT_EQ(
            PermissionHint(device.path),
            device.path + ": zarizeni patri jen uzivateli root, skupina root ho otevrit nesmi.");
    }
    ASSERT_EQ(chmod(device.path.c_str(), 0660), 0);
    EXPECT_NE(PermissionHint(device.path).find("sudo usermod -aG root "), std::string::npos);
}

// The owner and the group are read from the device too: a group that may not both read and
// write it is not named as one to join, whoever owns it.
TEST(PortChoices, AGroupThatCannotOpenTheDeviceIsNotOneToJoin) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to give the device away";
    Pty device;
    ASSERT_FALSE(device.path.empty());
    const group* tty = getgrnam("tty");
    const passwd* nobody = getpwnam("nobody");
    ASSERT_NE(tty, nullptr);
    ASSERT_NE(nobody, nullptr);
    struct Case {
        uid_t owner;
        mode_t mode;
        std::string hint;
    };
    const Case cases[] = {
        {0, 0620,
         device.path + ": zarizeni patri jen uzivateli root, skupina tty ho otevrit nesmi."},
        {nobody->pw_uid, 0640,
         device.path + ": zarizeni patri jen uzivateli nobody, skupina tty ho otevrit nesmi."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hint);
        ASSERT_EQ(chown(device.path.c_str(), c.owner, tty->gr_gid), 0);
        ASSERT_EQ(chmod(device.path.c_str(), c.mode), 0);
        EXPECT_EQ(PermissionHint(device.path), c.hint);
    }
}

TEST(PortChoices, PermissionDeniedNamesTheDevicesGroup) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to give the device away";
    Pty device;
    ASSERT_FALSE(device.path.empty());
    const group* users = getgrnam("users");
    ASSERT_NE(users, nullptr);
    ASSERT_EQ(chown(device.path.c_str(), 0, users->gr_gid), 0);
    ASSERT_EQ(chmod(device.path.c_str(), 0660), 0);

    // "Zmenit" as "nobody", outside the group, in a process of its own.
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t child = fork();
    if (child == 0) {
        close(pipeFds[0]);
        const passwd* nobody = getpwnam("nobody");
        if (nobody == nullptr || setgroups(0, nullptr) != 0 || setgid(nobody->pw_gid) != 0 ||
            setuid(nobody->pw_uid) != 0)
            _exit(3);
        TComPort port;
        test::FakeLinkControls controls;
        PortLink link(port, controls,
                      PortSettingsStore{[] { return PortSettings{}; }, [](const PortSettings&) {}});
        controls.edit1 = device.path;
        link.ApplyPortName();
        const std::string detail =
            (controls.details.empty() ? "<no box>" : controls.details[0]) + "|" + link.Notice();
        [[maybe_unused]] const ssize_t written = write(pipeFds[1], detail.data(), detail.size());
        _exit(controls.boxes == 1 ? 0 : 4);
    }
    close(pipeFds[1]);
    std::string detail;
    char buffer[512];
    for (ssize_t got; (got = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        detail.append(buffer, static_cast<std::size_t>(got));
    close(pipeFds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << detail;
    EXPECT_EQ(detail, "Port " + device.path + ": chybi opravneni\n" + device.path +
                          " smi pouzivat jen skupina users: sudo usermod -aG users "
                          "nobody a pak se znovu prihlaste.|Port " +
                          device.path + ": chybi opravneni (skupina users)");

    // Any other failure adds no group: a device that is not there.
    TComPort port;
    test::FakeLinkControls controls;
    PortLink link(port, controls,
                  PortSettingsStore{[] { return PortSettings{}; }, [](const PortSettings&) {}});
    controls.edit1 = "/nonexistent/ttyUSB0";
    link.ApplyPortName();
    EXPECT_EQ(controls.details,
              std::vector<std::string>{"Port /nonexistent/ttyUSB0: zarizeni neexistuje"});
}

}  // namespace
}  // namespace tarkelo
