/*
 * Turns raw bytes into printable one-line text and back. Since tabs, line ends and backslashes are
 * escaped too, a frame stays in one column of one output line, and Unescape restores exactly the
 * bytes that Escape was given.
 */
#include "tools/dryrun/escapes.h"

#include "core/ascii.h"

namespace tarkelo::dryrun {

std::string Escape(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        // Where char is signed, bytes from 128 up would be negative and give a wrong table index
        // below.
        const auto b = static_cast<unsigned char>(c);
        switch (b) {
            case '\\':
                out += "\\\\";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (b < 32 || b > 126) {
                    out += "\\x";
                    // One digit for each half of the byte: 0xE9 gives index 14, then 9, so it is
                    // written \xE9.
                    out += kHex[b >> 4];
                    out += kHex[b & 15];
                } else {
                    out += c;
                }
        }
    }
    return out;
}

std::optional<std::string> Unescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        // Steps to the letter after the backslash; a backslash at the very end has none.
        if (++i == text.size())
            return std::nullopt;
        switch (text[i]) {
            case 'r':
                out += '\r';
                break;
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case '\\':
                out += '\\';
                break;
            case 'x': {
                // Here i is at the x. A digit beyond the end counts as -1, like a bad one. \x4A
                // gives 4 * 16 + 10 = 74, the letter J.
                const int high = i + 1 < text.size() ? AsciiHexDigitValue(text[i + 1]) : -1;
                const int low = i + 2 < text.size() ? AsciiHexDigitValue(text[i + 2]) : -1;
                if (high < 0 || low < 0)
                    return std::nullopt;
                out += static_cast<char>(high * 16 + low);
                i += 2;
                break;
            }
            default:
                return std::nullopt;
        }
    }
    return out;
}

}  // namespace tarkelo::dryrun
