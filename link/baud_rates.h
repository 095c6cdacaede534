#pragma once

#include <string>
#include <string_view>

namespace tarkelo {

// The sixteen rates the serial port offers, in the order of their table.
enum class BaudRate {
    brCustom,
    br110,
    br300,
    br600,
    br1200,
    br2400,
    br4800,
    br9600,
    br14400,
    br19200,
    br38400,
    br56000,
    br57600,
    br115200,
    br128000,
    br256000
};

// The rate whose text matches: ASCII letters without regard to case, everything else exactly (no
// trimming, no numeric reading); the first entry in table order wins, 9600 when none matches.
BaudRate StrToBaudRate(std::string_view text);

// The text of the rate's entry ("Custom" stays "Custom").
std::string BaudRateToStr(BaudRate rate);

// Bits per second; the custom rate stays at its default of 9600.
int BaudRateBitsPerSecond(BaudRate rate);

}  // namespace tarkelo
