/*
 * Builds a fingerprint of a character device and compares two of them. IdentifyDevice starts from
 * the device's stat, then takes the inode time for a pseudo-terminal or asks UsbIdentity to search
 * sysfs for anything else, and last looks at the path it was named by. SameDevice weighs those
 * parts from the strongest evidence down: USB identity, then pseudo-terminal time and link, then
 * the bare device number.
 */
#include "port/device_identity.h"

#include <sys/sysmacros.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <string>

namespace tarkelo {

namespace {

// The pseudo-terminal slaves' majors (Unix 98 ptys: 136-143).
constexpr unsigned kFirstPtyMajor = 136;
constexpr unsigned kLastPtyMajor = 143;

// A file that is missing or unreadable gives an empty string, which is how UsbIdentity notices an
// adapter without a serial number.
std::string FirstLine(const std::string& path) {
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    return line;
}

bool Exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

bool SameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

}  // namespace

std::string UsbIdentity(dev_t device, const std::string& sysRoot) {
    const std::string node = sysRoot + "/dev/char/" + std::to_string(major(device)) + ":" +
                             std::to_string(minor(device)) + "/device";
    char resolved[PATH_MAX];
    if (::realpath(node.c_str(), resolved) == nullptr) {
        return {};
    }
    // Up from the tty's interface to the first folder that describes a USB device.
    std::string folder = resolved;
    char root[PATH_MAX];
    if (::realpath(sysRoot.c_str(), root) == nullptr) {
        return {};
    }
    // The root is resolved too, because the folder is a resolved path and the prefix test below
    // compares plain text.
    const std::string stop = std::string(root) + "/devices";
    while (folder.size() > stop.size() && folder.rfind(stop, 0) == 0) {
        if (Exists(folder + "/idVendor") && Exists(folder + "/idProduct")) {
            const std::string serial = FirstLine(folder + "/serial");
            // Without a serial number the USB port it sits in tells adapters apart.
            std::string which = serial;
            if (which.empty()) {
                // For a folder ending in "/usb1/1-2" this gives "@1-2", so such an adapter counts
                // as another one once it moves to a different port.
                which = "@";
                which.append(folder, folder.find_last_of('/') + 1);
            }
            return FirstLine(folder + "/idVendor") + ":" + FirstLine(folder + "/idProduct") + ":" +
                   which;
        }
        folder.erase(folder.find_last_of('/'));
    }
    return {};
}

DeviceIdentity IdentifyDevice(const std::string& named, const struct stat& resolved,
                              const std::string& sysRoot) {
    DeviceIdentity identity;
    identity.device = resolved.st_rdev;
    const unsigned deviceMajor = major(resolved.st_rdev);
    identity.pseudoTerminal = deviceMajor >= kFirstPtyMajor && deviceMajor <= kLastPtyMajor;
    if (identity.pseudoTerminal) {
        identity.made = resolved.st_ctim;
    } else {
        identity.usb = UsbIdentity(resolved.st_rdev, sysRoot);
    }
    struct stat link {};
    // lstat looks at the link itself; stat would follow it and describe the device again.
    if (::lstat(named.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        identity.viaLink = true;
        identity.linkInode = link.st_ino;
        identity.linkMade = link.st_ctim;
    }
    return identity;
}

bool SameDevice(const DeviceIdentity& lost, const DeviceIdentity& found) {
    // When just one side has a USB identity the strings differ, so a USB adapter never matches a
    // device without one.
    if (!lost.usb.empty() || !found.usb.empty()) {
        return lost.usb == found.usb;
    }
    if (lost.pseudoTerminal && found.pseudoTerminal) {
        if (!lost.ended && lost.device == found.device && SameTime(lost.made, found.made)) {
            return true;
        }
        // Reached when the terminal itself is not the same one; a new link inode or a new change
        // time is then enough.
        const bool linkMadeAnew =
            lost.viaLink && found.viaLink &&
            (lost.linkInode != found.linkInode || !SameTime(lost.linkMade, found.linkMade));
        return linkMadeAnew;
    }
    return lost.pseudoTerminal == found.pseudoTerminal && lost.device == found.device;
}

}  // namespace tarkelo
