/*
 * Scans the kernel's console list line by line, takes the last word of each line as a device
 * number, and stops at the first one that covers the device asked about.
 */
#include "port/system_console.h"

#include <sys/sysmacros.h>

#include <fstream>
#include <sstream>

namespace tarkelo {

namespace {

constexpr unsigned kVirtualTerminalMajor = 4;
constexpr unsigned kLastVirtualTerminal = 63;

// "4:64" as a device number; false when the text is not one.
bool ParseDeviceNumber(const std::string& text, dev_t& device) {
    unsigned deviceMajor = 0;
    unsigned deviceMinor = 0;
    char colon = 0;
    std::istringstream in(text);
    // The eof test refuses text left after the minor number, such as "4:64x".
    if (!(in >> deviceMajor >> colon >> deviceMinor) || colon != ':' || !in.eof()) {
        return false;
    }
    device = makedev(deviceMajor, deviceMinor);
    return true;
}

// A listed 4:0 covers 4:5, but not 4:64, which shares the major number yet lies past the last
// virtual terminal.
bool Covers(dev_t listed, dev_t device) {
    if (listed == device) {
        return true;
    }
    return major(listed) == kVirtualTerminalMajor && minor(listed) == 0 &&
           major(device) == kVirtualTerminalMajor && minor(device) <= kLastVirtualTerminal;
}

}  // namespace

bool IsSystemConsole(dev_t device, const std::string& consolesFile) {
    std::ifstream list(consolesFile);
    std::string line;
    while (std::getline(list, line)) {
        const std::size_t end = line.find_last_not_of(" \t\r");
        if (end == std::string::npos) {
            continue;
        }
        // For "tty0 4:1" the blank is at 4 and the end at 7, so three characters from 5 are taken.
        // A line of one word has no blank and is taken from 0.
        const std::size_t start = line.find_last_of(" \t", end);
        dev_t listed = 0;
        if (ParseDeviceNumber(line.substr(start == std::string::npos ? 0 : start + 1,
                                          end - (start == std::string::npos ? 0 : start + 1) + 1),
                              listed) &&
            Covers(listed, device)) {
            return true;
        }
    }
    return false;
}

}  // namespace tarkelo
