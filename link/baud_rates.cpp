/*
 * Converts baud rates to and from text and to bits per second by linear search of one table, so a
 * rate's text and number stay together in its row.
 */
#include "link/baud_rates.h"

#include <array>

#include "core/ascii.h"

namespace tarkelo {
namespace {

struct BaudRateEntry {
    BaudRate rate;
    std::string_view text;
    int bitsPerSecond;
};

// The size is fixed: a seventeenth row would not compile, while a missing one would leave a
// zero-filled entry with empty text.
constexpr std::array<BaudRateEntry, 16> kBaudRates{{
    {BaudRate::brCustom, "Custom", 9600},
    {BaudRate::br110, "110", 110},
    {BaudRate::br300, "300", 300},
    {BaudRate::br600, "600", 600},
    {BaudRate::br1200, "1200", 1200},
    {BaudRate::br2400, "2400", 2400},
    {BaudRate::br4800, "4800", 4800},
    {BaudRate::br9600, "9600", 9600},
    {BaudRate::br14400, "14400", 14400},
    {BaudRate::br19200, "19200", 19200},
    {BaudRate::br38400, "38400", 38400},
    {BaudRate::br56000, "56000", 56000},
    {BaudRate::br57600, "57600", 57600},
    {BaudRate::br115200, "115200", 115200},
    {BaudRate::br128000, "128000", 128000},
    {BaudRate::br256000, "256000", 256000},
}};

const BaudRateEntry& EntryOf(BaudRate rate) {
    for (const BaudRateEntry& entry : kBaudRates) {
        if (entry.rate == rate)
            return entry;
    }
    // Index 7 is the br9600 row, so inserting or moving rows before it changes this fallback.
    return kBaudRates[7];  // not reached for a valid enumerator; 9600 like an unknown text
}

}  // namespace

BaudRate StrToBaudRate(std::string_view text) {
    for (const BaudRateEntry& entry : kBaudRates) {
        if (SameNameIgnoringAsciiCase(entry.text, text))
            return entry.rate;
    }
    // "250000" matches no row and comes back as br9600, which the caller cannot tell from a real
    // "9600".
    return BaudRate::br9600;
}

std::string BaudRateToStr(BaudRate rate) {
    return std::string(EntryOf(rate).text);
}

int BaudRateBitsPerSecond(BaudRate rate) {
    return EntryOf(rate).bitsPerSecond;
}

}  // namespace tarkelo
