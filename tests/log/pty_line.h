#pragma once

#include <unistd.h>

#include <string>
#include <string_view>

#include "raw_pty.h"

namespace tarkelo::testing {

// A pseudo-terminal standing in for the serial line: the program opens the slave side by its
// path, the test plays the controller on the master side.
class PtyLine {
  public:
    bool Ok() const { return pty_.Ok(); }
    const std::string& SlavePath() const { return pty_.DevicePath(); }

    // The controller sends these bytes in one write.
    bool Send(std::string_view bytes) {
        return write(pty_.Master(), bytes.data(), bytes.size()) ==
               static_cast<ssize_t>(bytes.size());
    }

    // Everything the program has written so far and not yet taken.
    std::string Take() {
        std::string taken;
        char buffer[512];
        for (;;) {
            const ssize_t n = read(pty_.Master(), buffer, sizeof buffer);
            if (n <= 0)
                break;
            taken.append(buffer, static_cast<std::size_t>(n));
        }
        return taken;
    }

  private:
    RawPty pty_;
};

}  // namespace tarkelo::testing
