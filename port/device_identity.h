#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <ctime>
#include <string>

namespace tarkelo {

// What the port name pointed at when the port was opened, so that the reconnect can tell the
// device that was lost from another one that has taken its name since.
//
// Pseudo-terminal numbers are reused at once: when a program's /dev/pts/0 closes, the next
// program's terminal is /dev/pts/0 again, with the same device number (136:0) and the same inode
// number. What differs is the time its inode was made: devpts makes a new inode for each terminal
// and stamps it, and nothing but a chmod or chown moves it later. That time moves in steps of one
// kernel tick (4 ms here: of 399 terminals made and closed one after another, 390 read the same
// time as the one before under the same name), hence `ended` below.
//
// A USB adapter is known by its vendor, product and serial number (a replugged adapter may come
// back under another ttyUSB number, and another adapter may take this one's). Any other
// character device is known by its device number.
struct DeviceIdentity {
    dev_t device = 0;  // st_rdev
    std::string usb;   // "vendor:product:serial" (or the USB port path without a serial)
    timespec made{};   // a pseudo-terminal's inode time; zero for other devices
    bool pseudoTerminal = false;
    // A pseudo-terminal whose other end was closed (the port saw it hang up) is gone for good:
    // whatever terminal has its number now is another one, even when its inode time reads the
    // same.
    bool ended = false;
    // The named path, when it is a symbolic link: its inode and change time. A program that
    // publishes its terminal under a link makes the link anew when it comes back, as udev does for
    // a replugged adapter; a link left behind by a program that died keeps the old values.
    bool viaLink = false;
    ino_t linkInode = 0;
    timespec linkMade{};
};

// Identifies the character device `resolved` (stat of the real device), named as `named`.
// `sysRoot` is where sysfs is mounted ("/sys"), injectable for tests.
DeviceIdentity IdentifyDevice(const std::string& named, const struct stat& resolved,
                              const std::string& sysRoot = "/sys");

// True when `found` may be opened in place of `lost` without the operator: the same USB adapter,
// the same pseudo-terminal (not ended), or for a pseudo-terminal behind a link, a link made anew
// since; for another device the same device number.
bool SameDevice(const DeviceIdentity& lost, const DeviceIdentity& found);

// The USB adapter behind the character device `device`, as "vendor:product:serial", found by
// walking up from <sysRoot>/dev/char/<major>:<minor>/device to the USB device's attributes; ""
// when the device is not on USB.
std::string UsbIdentity(dev_t device, const std::string& sysRoot);

}  // namespace tarkelo
