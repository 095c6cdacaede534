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
// group that owns the device and the command that adds the user to it. Empty when the owner group
// cannot be read.
std::string PermissionHint(const std::string& device);

// The name of the group that owns `device`; empty when it cannot be read.
std::string DeviceGroup(const std::string& device);

}  // namespace tarkelo
