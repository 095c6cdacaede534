#pragma once

#include <stdexcept>
#include <string>

namespace tarkelo {

// A failure raised by a step of a handler. The window shows its message in the error box; the
// handler is abandoned at the failing step and the program goes on.
class Error : public std::runtime_error {
  public:
    explicit Error(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace tarkelo
