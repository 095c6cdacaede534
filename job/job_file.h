#pragma once

#include <string>
#include <string_view>

namespace tarkelo {

// Every line break (CR LF, a lone CR or a lone LF) becomes CR LF.
std::string NormalizeLineBreaks(std::string_view text);

// Reads a whole job file, line breaks normalised to CR LF. Throws tarkelo::Error
// "Cannot open file "<path>". <reason>" when it cannot be opened or read, or is no regular file
// (a FIFO or a device would block the program or never end).
std::string LoadJobFile(const std::string& path);
// The same bytes with their line breaks as they are in the file, for a reader that breaks the
// lines itself (the editor's JobText::Assign).
std::string ReadJobFile(const std::string& path);

// Writes the text byte for byte by the rules of ReplaceFileContent (core/file_content.h). Throws
// tarkelo::Error "Cannot create file "<path>". <reason>".
void SaveJobFile(const std::string& path, std::string_view text);

}  // namespace tarkelo
