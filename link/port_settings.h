#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "link/baud_rates.h"

namespace tarkelo {

// What every stored port name starts with; the port field shows and takes the rest ("COM1" is
// typed as "1", "COM/tmp/sim" as "/tmp/sim").
inline constexpr std::string_view kPortNamePrefix = "COM";

// The serial port's name and rate as the settings file keeps them, COM1 at 4800 Bd until they say
// otherwise; the link steps apply them at
// set-up and hand them back to be stored at "Zmenit".
struct PortSettings {
    std::string name = "COM1";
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
