/*
 * Decides which bytes of a log row are drawn as framed labels and cuts the row's text at them.
 * FramedByteLabel starts from the raw byte and FramedByteOf from the character shown for it; the
 * two must agree on the set of framed bytes, or a run would be framed without a label.
 */
#include "log/control_bytes.h"

#include <array>

namespace tarkelo {

namespace {

constexpr std::array<std::string_view, 32> kControlNames = {
    "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "TAB", "LF",
    "VT",  "FF",  "CR",  "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
    "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};

constexpr std::array<std::string_view, 32> kC1Digits = {
    "80", "81", "82", "83", "84", "85", "86", "87", "88", "89", "8A", "8B", "8C", "8D", "8E", "8F",
    "90", "91", "92", "93", "94", "95", "96", "97", "98", "99", "9A", "9B", "9C", "9D", "9E", "9F"};

// Where VisibleLineText puts the control bytes.
constexpr char16_t kControlPictures = 0x2400;
constexpr char16_t kDeletePicture = 0x2421;

}  // namespace

std::string_view FramedByteLabel(unsigned char byte) {
    if (byte < 0x20)
        return kControlNames[byte];
    if (byte == 0x7F)
        return "DEL";
    if (byte >= 0x80 && byte < 0xA0)
        return kC1Digits[byte - 0x80];
    return {};
}

int FramedByteOf(QChar shown) {
    const char16_t c = shown.unicode();
    if (c >= kControlPictures && c < kControlPictures + 0x20)
        return c - kControlPictures;
    if (c == kDeletePicture)
        return 0x7F;
    // VisibleLineText leaves these bytes at their Latin-1 code, so the character's value is the
    // byte.
    if (c >= 0x80 && c < 0xA0)
        return c;
    return -1;
}

// "OK" followed by CR and LF gives {0, 2, -1}, {2, 1, 13} and {3, 1, 10}. Text runs are never
// empty, and an empty row gives no runs.
std::vector<LogRun> SplitLogRow(QStringView shown) {
    std::vector<LogRun> runs;
    qsizetype textStart = 0;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const int byte = FramedByteOf(shown[i]);
        if (byte < 0)
            continue;
        if (i > textStart)
            runs.push_back({textStart, i - textStart, -1});
        runs.push_back({i, 1, byte});
        textStart = i + 1;
    }
    if (shown.size() > textStart)
        runs.push_back({textStart, shown.size() - textStart, -1});
    return runs;
}

}  // namespace tarkelo
