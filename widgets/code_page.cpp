#include "widgets/code_page.h"

#include <array>
#include <cstddef>

namespace tarkelo {

namespace {

// Windows-1250, bytes 0x80 to 0xFF; the lower half is ASCII. A table of our own: the toolkit's
// converter offers no Windows-1250, and whether its ICU backend is built in differs between
// distributions' packages. The undefined bytes carry the C1 control of the same value.
constexpr std::array<char16_t, 128> kWindows1250High = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x0088, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,  // 88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0098, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,  // 98
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7,  // A0
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,  // A8
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,  // B8
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,  // C0
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,  // C8
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,  // D0
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,  // D8
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,  // E0
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,  // E8
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,  // F0
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,  // F8
};

// The bytes of the characters up to the highest in the table (U+2122), 0 for none (8.5 KB): a
// pasted job is converted character by character, and without it every letter beyond ASCII
// would be a search of the 128 entries.
constexpr std::size_t kHighestCharacter = 0x2122;
constexpr std::array<unsigned char, kHighestCharacter + 1> Windows1250Bytes() {
    std::array<unsigned char, kHighestCharacter + 1> bytes{};
    for (std::size_t i = 0; i < kWindows1250High.size(); ++i)
        bytes[kWindows1250High[i]] = static_cast<unsigned char>(0x80 + i);
    return bytes;
}
constexpr auto kWindows1250Bytes = Windows1250Bytes();

}  // namespace

std::optional<CodePage> CodePageNumbered(int number) {
    switch (number) {
        case int(CodePage::Latin1):
            return CodePage::Latin1;
        case int(CodePage::Windows1250):
            return CodePage::Windows1250;
        default:
            return std::nullopt;
    }
}

std::string_view CodePageName(CodePage page) {
    return page == CodePage::Windows1250 ? "Windows-1250" : "Latin-1";
}

char32_t CharacterOf(CodePage page, unsigned char byte) {
    if (byte < 0x80 || page == CodePage::Latin1)
        return byte;
    return kWindows1250High[std::size_t(byte - 0x80)];
}

std::optional<unsigned char> ByteOf(CodePage page, char32_t character) {
    if (character < 0x80 || (page == CodePage::Latin1 && character < 0x100))
        return static_cast<unsigned char>(character);
    if (page == CodePage::Latin1 || character > kHighestCharacter ||
        kWindows1250Bytes[character] == 0)
        return std::nullopt;
    return kWindows1250Bytes[character];
}

}  // namespace tarkelo
