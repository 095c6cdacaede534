/*
 * Strips an optional prefix from an operator's port name and tests what remains in a fixed order:
 * nothing, a port number, an absolute path, any other name.
 */
#include "port/port_name.h"

#include <algorithm>
#include <string_view>

#include "core/ascii.h"
#include "link/port_settings.h"

namespace tarkelo {

namespace {

// A port number: decimal digits without a leading zero, 1 to 999999999.
bool IsPortNumber(std::string_view text) {
    return !text.empty() && text.size() <= 9 && text.front() != '0' &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::string DevicePathForPortName(const std::string& name) {
    const std::string rest = StartsWithIgnoringAsciiCase(name, kPortNamePrefix)
                                 ? name.substr(kPortNamePrefix.size())
                                 : name;
    if (rest.empty()) {
        return {};
    }
    if (IsPortNumber(rest)) {
        // The nine-digit limit of IsPortNumber keeps std::stol in range even where long has 32
        // bits: "COM10" gives /dev/ttyS9.
        return "/dev/ttyS" + std::to_string(std::stol(rest) - 1);
    }
    if (rest.front() == '/') {
        return rest;
    }
    return "/dev/" + rest;
}

}  // namespace tarkelo
