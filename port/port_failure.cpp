/*
 * Turns an errno value into the operator's text in layers: OpenFailureLine puts the port's name
 * before the words of OpenFailureReason, which falls back on SystemErrorText for codes it does not
 * list.
 */
#include "port/port_failure.h"

#include <cerrno>
#include <system_error>

namespace tarkelo {

std::string SystemErrorText(int osError) {
    return std::generic_category().message(osError) + " (errno " + std::to_string(osError) + ")";
}

std::string OpenFailureReason(int osError, long holderPid) {
    switch (osError) {
        case ENOENT:
        case ENODEV:
        case ENXIO:
            return "zarizeni neexistuje";
        case EBUSY:
            // The holder's PID is used for this code only; 0 or less leaves the brackets out.
            return "obsazen jinym programem" +
                   (holderPid > 0 ? " (PID " + std::to_string(holderPid) + ")" : std::string());
        case EACCES:
        case EPERM:
            return "chybi opravneni";
        case ENOTTY:
        case EISDIR:
            return "neni seriovy port";
        default:
            return SystemErrorText(osError);
    }
}

std::string OpenFailureLine(const std::string& device, int osError, long holderPid) {
    // Tested first, so without a name the error number plays no part.
    if (device.empty())
        return "Port neni zadan";  // "Zmenit" with an empty field
    return "Port " + device + ": " + OpenFailureReason(osError, holderPid);
}

}  // namespace tarkelo
