#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "link/baud_rates.h"

namespace tarkelo {

// What every stored port name starts with; the port field shows and takes the rest ("COM1" is
// typed as "1", "COM/tmp/sim" as "/tmp/sim").
inline constexpr std::string_view kPortNamePrefix = "COM";

// The serial port's name and rate as the settings file keeps them. There is no port until they
// name one (COM1, the first serial port, is the kernel's console on many PCs, and a program
// polling it writes into the console); the rate is 4800 Bd until they say otherwise. The link
// steps apply them at set-up and hand them back to be stored at "Zmenit".
struct PortSettings {
    std::string name;
    BaudRate rate = BaudRate::br4800;
    bool operator==(const PortSettings&) const = default;
};

// Where the port settings are kept. The window's store reads and writes its settings file; a
// store's save throws tarkelo::Error when the settings cannot be written.
struct PortSettingsStore {
    std::function<PortSettings()> load;
    std::function<void(const PortSettings&)> save;
};

}  // namespace tarkelo
