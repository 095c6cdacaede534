#include "port/port_name.h"

#include <algorithm>
#include <string_view>

#include "core/ascii.h"

namespace tarkelo {

namespace {

constexpr std::string_view kComPrefix = "COM";

// A port number: decimal digits without a leading zero, 1 to 999999999.
bool IsPortNumber(std::string_view text) {
    return !text.empty() && text.size() <= 9 && text.front() != '0' &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::string DevicePathForPortName(const std::string& name) {
    const std::string rest =
        StartsWithIgnoringAsciiCase(name, kComPrefix) ? name.substr(kComPrefix.size()) : name;
    if (rest.empty()) {
        return {};
    }
    if (IsPortNumber(rest)) {
        return "/dev/ttyS" + std::to_string(std::stol(rest) - 1);
    }
    if (rest.front() == '/') {
        return rest;
    }
    return "/dev/" + rest;
}

}  // namespace tarkelo
