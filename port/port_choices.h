#pragma once

#include <string>
#include <vector>

namespace tarkelo {

// A serial port that is present, as the "Port:" field offers it.
struct PortChoice {
    std::string name;         // what the field takes: the part after "COM" ("ttyUSB0")
    std::string device;       // the device it opens ("/dev/ttyUSB0")
    std::string description;  // USB vendor, product and serial number where known
};

// What the system says of one device (Qt Serial Port's port information, or a test's).
struct PortFacts {
    std::string device;  // "/dev/ttyUSB0"
    std::string description;
};

// The ports to offer, most stable name first: the /dev/serial/by-id links (they survive an
// adapter coming back under another number), then ttyUSB*, ttyACM*, and the ttyS* that really
// exist, each group in natural order (ttyUSB2 before ttyUSB10). `facts` are the devices the system
// knows; `byIdFolder` is normally "/dev/serial/by-id". A by-id link takes the description of the
// device it leads to.
std::vector<PortChoice> ListPortChoices(const std::vector<PortFacts>& facts,
                                        const std::string& byIdFolder);

// The devices Qt Serial Port's port information finds, with their descriptions.
std::vector<PortFacts> PresentPorts();

// One line for the "Nelze otevrit COM port." box when opening `device` was refused (EACCES): the
// group that owns the device and the command that adds the user to it, or that the device is
// root's alone. Empty when the owner group cannot be read.
std::string PermissionHint(const std::string& device);

// Who may open a device: its owner, and its group as the device's mode bits have it.
struct DeviceAccess {
    std::string group;  // the owner group's name; empty when it cannot be read
    unsigned gid = 0;
    bool groupReadWrite = false;  // the group may both read and write it
    std::string owner = "root";   // the owning user's name (its number where it has no name)
};
// PermissionHint for a device of `access`, the user being `userName`. Joining a group is advice
// only where the group may both read and write the device; otherwise the device is its owner's
// alone (root's, as a rule), and the hint says so.
std::string PermissionHintFor(const std::string& device, const DeviceAccess& access,
                              const std::string& userName);

// The name of the group that owns `device` when that group may open it (read and write); empty
// when it may not or cannot be read: joining it would not help.
std::string DeviceGroup(const std::string& device);

}  // namespace tarkelo
