#pragma once

#include <string>

namespace tarkelo {

// The device that a port name opens: "COM" and a number n from 1 up opens /dev/ttyS<n-1> (COM1 is
// /dev/ttyS0); "COM" and an absolute path opens that path ("COM/tmp/sim" is /tmp/sim); "COM" and
// any other text opens that name under /dev ("COMttyUSB0" is /dev/ttyUSB0,
// "COMserial/by-id/usb-..." a stable name). The "COM" is matched without regard to case, as
// operators typed it on their old PCs. A name without the "COM" is taken the same way: an
// absolute path as it stands, anything else under /dev. "COM" alone or an empty name gives an
// empty path, which no opening accepts.
std::string DevicePathForPortName(const std::string& name);

}  // namespace tarkelo
