/*
 * Opens a pseudo-terminal pair in raw mode, so that bytes pass without echo, line editing or
 * newline translation, and closes both ends in the destructor.
 */
#include "raw_pty.h"

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace tarkelo::testing {

RawPty::RawPty() {
    char name[256] = {};
    if (openpty(&master_, &device_, name, nullptr, nullptr) != 0) {
        // With -1 in both, Ok() is false and the destructor closes nothing.
        master_ = device_ = -1;
        return;
    }
    devicePath_ = name;
    termios raw{};
    tcgetattr(device_, &raw);
    cfmakeraw(&raw);
    tcsetattr(device_, TCSANOW, &raw);
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

RawPty::~RawPty() {
    if (master_ >= 0)
        close(master_);
    if (device_ >= 0)
        close(device_);
}

}  // namespace tarkelo::testing
