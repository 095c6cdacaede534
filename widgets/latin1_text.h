#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace tarkelo {

// Byte strings and the texts of the controls: Latin-1 both ways, so every byte survives. A
// character beyond Latin-1 (typed or pasted) becomes "?".
QString BytesToText(std::string_view bytes);
std::string TextToBytes(const QString& text);

}  // namespace tarkelo
