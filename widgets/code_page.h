#pragma once

#include <optional>
#include <string_view>

namespace tarkelo {

// The single-byte code page job text is written in: a job file, the editor's bytes and the
// commands on the line are the same bytes, one character each. Job files from the Czech PCs the
// machine was run from before are Windows-1250; elsewhere Latin-1 keeps what was shown so far.
enum class CodePage {
    Latin1 = 28591,
    Windows1250 = 1250,
};

// The code page by its number as Setup.ini names it (1250, 28591); nothing for any other number.
std::optional<CodePage> CodePageNumbered(int number);

// The name the operator reads: "Latin-1", "Windows-1250".
std::string_view CodePageName(CodePage page);

// The character (a Unicode code point) of a byte. Every byte has one, so no byte is ever lost:
// the five bytes Windows-1250 leaves undefined (0x81, 0x83, 0x88, 0x90, 0x98) stand for the C1
// control of the same value, as they do in Latin-1.
char32_t CharacterOf(CodePage page, unsigned char byte);

// The byte of a character, or nothing when the code page has no byte for it.
std::optional<unsigned char> ByteOf(CodePage page, char32_t character);

}  // namespace tarkelo
