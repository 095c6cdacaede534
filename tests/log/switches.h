#pragma once

namespace tarkelo::testing {

// The two check boxes as plain flags, in their start-up states.
struct Switches {
    bool showTraffic = false;  // "Ukaz komunikaci"
    bool commandsOnly = true;  // "Jen prikazy"
};

}  // namespace tarkelo::testing
