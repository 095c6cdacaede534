#pragma once

#include <string>

namespace tarkelo {

// --report --oee: the OEE per shift of the record of the settings file (`settingsFile`, empty for
// the usual Setup.ini), its plan read from the same file, printed on standard output. Reads only
// and takes no lock, like --report, so that it runs beside the window driving the machine.
struct OeeCommand {
    std::string settingsFile;
    std::string since;
    std::string until;
    bool csv = false;
};
int PrintOeeReport(const OeeCommand& command, int argc, char* argv[]);

}  // namespace tarkelo
