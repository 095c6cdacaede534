#pragma once

#include <string>

namespace tarkelo {

// The system's words for an error number and the number itself: "Input/output error (errno 5)".
std::string SystemErrorText(int osError);

// Why a port did not open, in the operator's words: "zarizeni neexistuje", "obsazen jinym
// programem (PID 123)" (the PID when `holderPid` is known, else 0), "chybi opravneni",
// "neni seriovy port", and for anything else the system's words (SystemErrorText).
std::string OpenFailureReason(int osError, long holderPid);

// One line naming the port and the reason: "Port /dev/ttyUSB0: obsazen jinym programem (PID 123)";
// "Port neni zadan" when no device is named.
std::string OpenFailureLine(const std::string& device, int osError, long holderPid);

}  // namespace tarkelo
