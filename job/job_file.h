#pragma once

#include <string>
#include <string_view>

namespace tarkelo {

// Every line break (CR LF, a lone CR or a lone LF) becomes CR LF.
std::string NormalizeLineBreaks(std::string_view text);

// Reads a whole job file, line breaks normalised to CR LF. Throws tarkelo::Error
// "Cannot open file "<path>". <system text>" when it cannot be opened or read.
std::string LoadJobFile(const std::string& path);

// Writes the text byte for byte. Goes through a temporary file beside the target, so a failure
// midway leaves the old file as it was. Throws tarkelo::Error
// "Cannot create file "<path>". <system text>".
void SaveJobFile(const std::string& path, std::string_view text);

}  // namespace tarkelo
